#!/usr/bin/env python3
"""Writes the generated level templates (Level25.json onward) into the assets.

    python3 tools/levels/make_levels.py            # every generated level
    python3 tools/levels/make_levels.py 27 28      # only these

Each level below is its course in a few lines (see levels.py for the blocks). Levels 1-24
are hand-written files and are not touched. After a change, play the level with
`parkpilot --headless --autoplay A-B` (docs/LEVEL_PAR.md) and look at it with --screens.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from levels import Course, toward, write  # noqa: E402

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "MainGame")
OUT = os.path.join(ASSETS, "Templates", "Entity")

LEVELS = {}


def level(n):
    def register(build):
        LEVELS[n] = build
        return build

    return register


@level(25)
def toll_gate():
    # The first barrier: it lifts for a car that waits under it.
    c = Course("Level25").rect(-10, -30, 10, 30)
    c.start(-5, -26)
    c.gate_wall(-10, -10, 10, gap_x=-4).barrier(-4, -10)
    c.barrel(2, -5).barrel(-1, 3).cone(6, 6)
    c.lot(5, -2, 90)
    c.wall(-10, 10, 3, 10)
    c.dir_lot(-5, 18, 0)
    c.end_lot(5, 25, 0)
    c.guide((-5, 18), (-1, 22.5), (5, 25))
    return c


@level(26)
def kerbside():
    # Parallel parking between two parked vans on the right of a long street.
    c = Course("Level26").rect(-9, -32, 9, 32)
    c.start(-4, -28)
    c.cone(-7, -18).cone(-1, -18)
    c.lot(-4, -16, 0)
    c.block(7.5, -9.5, 2, 4.4).block(7.5, 4.5, 2, 4.4)
    c.lot(7.3, -2.5, 0)
    c.shuttle(-3, 12)
    c.barrel(3, 16).barrel(-7, 15)
    c.dir_lot(-5.5, 22, 180)
    c.end_lot(4, 27, 0)
    c.guide((-5.5, 22), (-1, 25), (4, 27))
    return c


@level(27)
def back_in():
    # A reverse bay: its arrow points out of the bay, so the car backs in.
    c = Course("Level27").rect(-12, -28, 12, 28)
    c.start(0, -24)
    c.barrel(-3, -16).barrel(4, -12)
    c.lot(-7, -12, 90)
    c.bollards(-7.5, 4, 7.5, 4, 4)
    c.bay(-6, 24.4, 180).bay(0, 24.4, 180).bay(6, 24.4, 180)
    c.barrel(-6, 24.6).barrel(6, 24.6)
    c.dir_lot(0, 23.6, 180)
    c.end_lot(7, -4, 0)
    c.guide((0, 21), (3, 12), (6, 3), (7, -4))
    return c


@level(28)
def narrow_lanes():
    # Walls across the course with gaps a car and a half wide, and shuttles between them.
    c = Course("Level28").rect(-11, -32, 11, 32)
    c.start(0, -28)
    c.gate_wall(-18, -11, 11, gap_x=-6, gap=3.2)
    c.cone(-2, -12).barrel(8, -14)
    c.lot(5, -10, 0)
    c.gate_wall(-2, -11, 11, gap_x=6.5, gap=3.2)
    c.shuttle(-4, 5, 0)
    c.dir_lot(-6, 12, 90)
    c.shuttle(5, 15, 90, reach=0.8)
    c.gate_wall(21, -11, 11, gap_x=-1, gap=3.2)
    c.barrel(4, 25)
    c.end_lot(-6, 27, 0)
    c.guide((-6, 12), (-1, 17), (-1, 23), (-6, 27))
    return c


@level(29)
def corner():
    # Round a corner: a row of rising bollards, a barrier into the side street and a
    # reverse bay at its end.
    c = Course("Level29").polygon(
        [(-10, -30), (10, -30), (10, 8), (34, 8), (34, 30), (-10, 30)],
        pads=[(-10, -30, 10, 30), (10, 8, 34, 30)],
    )
    c.start(0, -26)
    c.bollards(-8, -15, 8, -15, 5)
    c.barrel(4, -8)
    c.dir_lot(-5, -4, 0)
    c.cone(-6, 12).cone(-2, 16)
    c.lot(3, 20, 90)
    c.wall(14, 8, 14, 16.5).wall(14, 21.5, 14, 30).barrier(14, 19, 90)
    c.shuttle(22, 25, 90, reach=0.7)
    c.bay(30.4, 14, 270)
    c.dir_lot(*toward((30.4, 14), 270, 0.8), 270)
    c.end_lot(22, 13, 90)
    c.guide((29.6, 14), (26, 13.5), (22, 13))
    return c


@level(30)
def car_park():
    # A car park: two rows of bays, vans parked in most of them; one bay entered nose
    # first, one backed into, between them a lane of rising bollards and a shuttle.
    c = Course("Level30").rect(-14, -30, 14, 30)
    c.start(-9, -25, 90)
    south = c.bay_row(-2, -14, 0, 5)
    north = c.bay_row(2, 16, 180, 5)
    for i in (0, 2, 3):
        c.parked(*toward(south[i], 0, 0.8))
    for i in (0, 2, 4):
        c.parked(*toward(north[i], 180, 0.8))
    c.lot(4, -24.5, 90)
    c.lot(*toward(south[1], 0, 0.8), 0)
    c.bollards(-8, 0, 8, 0, 4)
    c.shuttle(4, 6, 0)
    c.dir_lot(10, -2, 0)
    c.dir_lot(*toward(north[3], 180, 0.8), 180)
    c.end_lot(*toward(south[4], 0, 0.8), 0)
    c.guide(toward(north[3], 180, 0.8), (6, 8), (6.5, -4), toward(south[4], 0, 0.8))
    return c


@level(31)
def hairpin():
    # Up one street, across the top through a barrier and down the other: a parallel
    # bay, rising bollards, a shuttle and a reverse bay on the way.
    c = Course("Level31").polygon(
        [(-20, -30), (-8, -30), (-8, 18), (8, 18), (8, -30), (24, -30), (24, 30), (-20, 30)],
        pads=[(-20, -30, -8, 30), (8, -30, 24, 30), (-8, 18, 8, 30)],
    )
    c.start(-12, -26)
    c.parked(-18.5, -19).parked(-18.5, -5)
    c.lot(-18.3, -12, 0)
    c.bollards(-18.5, 5, -9.5, 5, 3)
    c.dir_lot(-14, 24, 90)
    c.wall(0, 18, 0, 21.5).wall(0, 26.5, 0, 30).barrier(0, 24, 90)
    c.lot(15, 24, 0)
    c.shuttle(16, 10, 0, reach=0.8)
    c.bay(20.4, -6, 270)
    c.dir_lot(*toward((20.4, -6), 270, 0.8), 270)
    c.barrel(12, -15)
    c.end_lot(16, -25, 180)
    c.guide((19.6, -6), (15, -11), (15, -19), (16, -25))
    return c


@level(32)
def zigzag():
    # Five walls with gaps twice a car's width, left and right by turns; a lot between
    # each pair, most of them facing a set way.
    c = Course("Level32").rect(-10, -40, 10, 40)
    c.start(0, -36)
    for i, z in enumerate((-26, -12, 2, 16, 30)):
        c.gate_wall(z, -10, 10, gap_x=-6.5 if i % 2 == 0 else 6.5, gap=3.6)
    c.cone(0, -31).cone(-3, -20)
    c.dir_lot(5, -19, 270)
    c.shuttle(1, -5, 0, reach=1.1)
    c.dir_lot(-6.5, -7, 180)
    c.bollards(-4, 9, 0, 9, 2)
    c.lot(6, 9, 90)
    c.shuttle(1, 27, 0, reach=0.8)
    c.dir_lot(-4, 22, 270)
    c.barrel(-3, 35)
    c.end_lot(5, 36, 0)
    c.guide((-4, 22), (-6.5, 26), (-6.5, 32), (0, 34), (5, 36))
    return c


@level(33)
def high_street():
    # A narrow high street: barriers at both ends, a parallel bay on each side, a shuttle
    # crossing between them.
    c = Course("Level33").rect(-8, -40, 8, 44)
    c.start(-3, -36)
    c.lot(3, -31, 90)
    c.gate_wall(-22, -8, 8, gap_x=-3).barrier(-3, -22)
    c.parked(6.5, -14).parked(6.5, 0)
    c.lot(6.3, -7, 180)
    c.shuttle(-2, 8, 0, reach=0.9)
    c.parked(-6.5, 14).parked(-6.5, 28)
    c.dir_lot(-6.3, 21, 0)
    c.gate_wall(33, -8, 8, gap_x=3).barrier(3, 33)
    c.cone(-4, 38)
    c.end_lot(0, 40, 0)
    c.guide((-6.3, 21), (-1, 26), (3, 31), (3, 36), (0, 40))
    return c


@level(34)
def serpentine():
    # Three corridors joined end to end, a barrier in two of them, a parallel bay on the
    # way down and bollards to weave through at the bottom.
    c = Course("Level34").rect(-16, -26, 16, 24)
    c.start(-12, -22)
    c.wall(-6, -26, -6, 16).wall(5, -14, 5, 24)
    c.lot(-10, -10, 0)
    c.gate_wall(0, -16, -6, gap_x=-11).barrier(-11, 0)
    c.dir_lot(-1, 20, 90)
    c.parked(3.5, 8).parked(3.5, -8)
    c.lot(3.3, 0, 180)
    c.bollard(0, -20).bollard(8, -17)
    c.dir_lot(12, -21, 90)
    c.gate_wall(4, 5, 16, gap_x=10.5).barrier(10.5, 4)
    c.end_lot(10.5, 18, 0)
    c.guide((12, -21), (11, -12), (10.5, -2), (10.5, 8), (10.5, 18))
    return c


@level(35)
def depot():
    # A depot of three rows of bays, most taken by vans: nose in, back in twice, rising
    # bollards in a lane, six lots in all.
    c = Course("Level35").rect(-18, -28, 18, 28)
    c.start(-13, -25.5, 90)
    south = c.bay_row(0, -19, 0, 6)
    middle = c.bay_row(0, 0, 0, 6)
    north = c.bay_row(0, 21, 180, 6)
    for i in (0, 1, 3, 5):
        c.parked(*toward(south[i], 0, 0.8))
    for i in (0, 2, 3, 5):
        c.parked(*toward(middle[i], 0, 0.8))
    for i in (0, 1, 3, 4):
        c.parked(*toward(north[i], 180, 0.8))
    c.bollards(-5, -10, 5, -10, 2)
    c.lot(*toward(south[2], 0, 0.8), 0)
    c.dir_lot(*toward(middle[1], 0, 0.8), 0)
    c.dir_lot(-7, 10, 270)
    c.dir_lot(*toward(north[2], 180, 0.8), 180)
    c.lot(*toward(middle[4], 0, 0.8), 0)
    c.end_lot(*toward(south[4], 0, 0.8), 0)
    c.guide(toward(middle[4], 0, 0.8), (5, -7), (4.5, -12), toward(south[4], 0, 0.8))
    return c


@level(36)
def grand_tour():
    # The last level: a tight gap, a parallel bay, a shuttle, a barrier, bollards and a
    # reverse bay round a corner, six lots.
    c = Course("Level36").polygon(
        [(-12, -40), (12, -40), (12, 14), (40, 14), (40, 40), (-12, 40)],
        pads=[(-12, -40, 12, 40), (12, 14, 40, 40)],
    )
    c.start(-6, -36)
    c.dir_lot(2, -27, 90)
    c.gate_wall(-22, -12, 12, gap_x=-6, gap=3.2)
    c.cone(2, -17)
    c.parked(-10.5, -12).parked(-10.5, 2)
    c.lot(-10.3, -5, 0)
    c.shuttle(3, 8, 0)
    c.gate_wall(14, -12, 12, gap_x=-5).barrier(-5, 14)
    c.dir_lot(-6, 25, 90)
    c.bollards(17, 19, 17, 36, 4)
    c.lot(25, 20, 0)
    c.shuttle(28, 32, 90, reach=0.8)
    c.bay(36.4, 27, 270)
    c.dir_lot(*toward((36.4, 27), 270, 0.8), 270)
    c.end_lot(22, 35, 270)
    c.guide((35.6, 27), (31, 27), (25, 27.5), (22, 31), (22, 35))
    return c


def main(args):
    wanted = [int(a) for a in args] or sorted(LEVELS)
    for n in wanted:
        course = LEVELS[n]()
        path = os.path.join(OUT, "Level%d.json" % n)
        write(course, path)
        print("wrote", os.path.relpath(path), dict(sorted(course.counts.items())))


if __name__ == "__main__":
    main(sys.argv[1:])
