"""Course building blocks for the level generator (make_levels.py).

A course is written as a few calls: its outline (the border the cones stand on), the
obstacles, the lots in mission order, the spawn point and the guide path to the end lot.
`Course.template()` turns it into the JSON node tree of a level template, in the same
layout as the hand-written levels: Ground, Pad, Kerbs, Obstacles, Lots, SpawnPoint,
MoveRectangle, PathPoints. The ground's markings and surroundings are not placed here: the
game derives them from the course.

World axes: x to the right, z forward (north), y up; a yaw of 0 faces +z, 90 faces +x.
"""

import json
import math

ENTITY = "Assets/MainGame/Templates/Entity/"
PROP = ENTITY + "Levels/"
LOT = ENTITY + "Lots/"

KERB_OFFSET = 0.6  # kerbs stand this far outside the outline
PAD_MARGIN = 1.0  # the pad reaches this far beyond the outline


def num(v):
    """A coordinate as the level files write it: integers bare, others to 0.01."""
    r = round(v, 2)
    return int(r) if r == int(r) else r


def vec(*c):
    return [num(v) for v in c]


class Course:
    def __init__(self, name):
        self.name = name
        self.outline = []  # (x, z) corners in order
        self.pads = []  # (cx, cz, width, length)
        self.obstacles = []
        self.lots = []
        self.spawn = None
        self.path = []
        self.counts = {}

    # --- the drivable area ---------------------------------------------------------------

    def rect(self, x0, z0, x1, z1):
        """A rectangular course from (x0, z0) to (x1, z1)."""
        return self.polygon([(x0, z0), (x1, z0), (x1, z1), (x0, z1)])

    def polygon(self, corners, pads=None):
        """A course of right-angled outline `corners`; `pads` are the rectangles
        (x0, z0, x1, z1) of asphalt under it (the outline's bounds by default)."""
        self.outline = list(corners)
        if pads is None:
            xs = [c[0] for c in corners]
            zs = [c[1] for c in corners]
            pads = [(min(xs), min(zs), max(xs), max(zs))]
        for x0, z0, x1, z1 in pads:
            self.pads.append(
                ((x0 + x1) / 2, (z0 + z1) / 2, x1 - x0 + 2 * PAD_MARGIN, z1 - z0 + 2 * PAD_MARGIN)
            )
        return self

    # --- obstacles -----------------------------------------------------------------------

    def _add(self, kind, x, z, yaw=0, scale=None, template=None):
        self.counts[kind] = self.counts.get(kind, 0) + 1
        node = {
            "template": template or PROP + kind + ".json",
            "name": kind + str(len(self.obstacles) + 1),
            "position": vec(x, 0, z),
        }
        if yaw:
            node["rotation"] = vec(0, yaw, 0)
        if scale:
            node["scale"] = vec(*scale)
        self.obstacles.append(node)
        return self

    def wall(self, x0, z0, x1, z1):
        """A wall from (x0, z0) to (x1, z1), along x or along z."""
        length = math.hypot(x1 - x0, z1 - z0)
        yaw = 0 if abs(z1 - z0) < 1e-6 else 90
        return self._add("Wall", (x0 + x1) / 2, (z0 + z1) / 2, yaw, (length, 1, 1))

    def block(self, cx, cz, width, length):
        """A solid block `width` (x) by `length` (z) metres, like a parked van: a wall
        template stretched."""
        return self._add("Wall", cx, cz, 0, (width, 1, length / 0.4))

    def barrel(self, x, z):
        return self._add("Barrel", x, z)

    def cone(self, x, z):
        return self._add("ConeObstacle", x, z)

    def bollard(self, x, z):
        return self._add("Bollard", x, z)

    def bollards(self, x0, z0, x1, z1, n):
        """`n` up-down bollards evenly from (x0, z0) to (x1, z1)."""
        for i in range(n):
            t = i / (n - 1) if n > 1 else 0.5
            self.bollard(x0 + (x1 - x0) * t, z0 + (z1 - z0) * t)
        return self

    def shuttle(self, x, z, yaw=0, reach=1):
        """A block shuttling 6 m (times `reach`) along its x axis, centred on (x, z)."""
        return self._add("Shuttle", x, z, yaw, (reach, 1, 1) if reach != 1 else None)

    def barrier(self, x, z, yaw=0):
        """A barrier across a 5 m gap centred on (x, z); its arm lies along its x axis."""
        return self._add("Barrier", x, z, yaw)

    def gate_wall(self, z, x0, x1, gap_x, gap=5.0):
        """A wall across the course at `z` from x0 to x1 with a gap of `gap` metres
        centred on gap_x (a barrier fits a 5 m gap)."""
        if gap_x - gap / 2 > x0:
            self.wall(x0, z, gap_x - gap / 2, z)
        if gap_x + gap / 2 < x1:
            self.wall(gap_x + gap / 2, z, x1, z)
        return self

    def bay(self, x, z, yaw, width=3.4, depth=6.0, back=True):
        """Walls round a bay whose mouth faces `yaw` (0: open to +z), centred on (x, z):
        two side walls `depth` long, `width` apart inside, and a back wall."""
        c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

        def at(u, v):  # u across the bay, v toward its mouth
            return (x + u * c + v * s, z - u * s + v * c)

        half, t = width / 2 + 0.2, 0.2
        for side in (-half, half):
            a, b = at(side, -depth / 2), at(side, depth / 2)
            self.wall(a[0], a[1], b[0], b[1])
        if back:
            a, b = at(-half - t, -depth / 2 - t), at(half + t, -depth / 2 - t)
            self.wall(a[0], a[1], b[0], b[1])
        return self

    def bay_row(self, x, z, yaw, n, width=3.4, depth=6.0):
        """`n` bays side by side sharing their dividers, mouths facing `yaw`, the row
        centred on (x, z); a back wall behind. Returns the bays' centres, left to right as
        seen from their mouths."""
        c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

        def at(u, v):
            return (x + u * c + v * s, z - u * s + v * c)

        pitch = width + 0.4
        first = -(n - 1) / 2 * pitch
        for i in range(n + 1):
            u = first - pitch / 2 + i * pitch
            a, b = at(u, -depth / 2), at(u, depth / 2)
            self.wall(a[0], a[1], b[0], b[1])
        ends = first - pitch / 2 - 0.2, first + (n - 0.5) * pitch + 0.2
        a, b = at(ends[0], -depth / 2 - 0.2), at(ends[1], -depth / 2 - 0.2)
        self.wall(a[0], a[1], b[0], b[1])
        return [at(first + i * pitch, 0) for i in range(n)]

    def parked(self, x, z, yaw=0, model="Van"):
        """A parked car (a van by default: 1.9 x 4.6 m) standing along `yaw`."""
        return self._add("ParkedCar" + model, x, z, yaw)

    # --- lots, spawn and guide path ------------------------------------------------------

    def _lot(self, template, x, z, yaw):
        self.lots.append(
            {
                "template": LOT + template + ".json",
                "name": "Lot" + str(len(self.lots) + 1),
                "position": vec(x, 0, z),
                "rotation": vec(0, yaw, 0),
            }
        )
        return self

    def lot(self, x, z, yaw=0):
        """A checkpoint the car may face either way along."""
        return self._lot("ParkingLot", x, z, yaw)

    def dir_lot(self, x, z, yaw=0):
        """A checkpoint the car must face along `yaw` (its arrow)."""
        return self._lot("ParkingLotDir", x, z, yaw)

    def end_lot(self, x, z, yaw=0):
        return self._lot("ParkingLotEnd", x, z, yaw)

    def start(self, x, z, yaw=0):
        self.spawn = (x, z, yaw)
        return self

    def guide(self, *points, step=2.5):
        """The guide path to the end lot through `points`, a point every ~`step` metres."""
        out = [points[0]]
        for (ax, az), (bx, bz) in zip(points, points[1:]):
            n = max(1, round(math.hypot(bx - ax, bz - az) / step))
            out += [(ax + (bx - ax) * i / n, az + (bz - az) * i / n) for i in range(1, n + 1)]
        self.path = out
        return self

    # --- the template --------------------------------------------------------------------

    def _kerbs(self):
        pts = self.outline
        n = len(pts)
        area = sum(pts[i][0] * pts[(i + 1) % n][1] - pts[(i + 1) % n][0] * pts[i][1] for i in range(n))
        ccw = area > 0
        kerbs = []
        for i in range(n):
            (ax, az), (bx, bz) = pts[i], pts[(i + 1) % n]
            length = math.hypot(bx - ax, bz - az)
            ux, uz = (bx - ax) / length, (bz - az) / length
            # Outward normal: to the right of the edge when the outline runs anticlockwise.
            nx, nz = (uz, -ux) if ccw else (-uz, ux)

            def convex(p, q, r):
                cross = (q[0] - p[0]) * (r[1] - q[1]) - (q[1] - p[1]) * (r[0] - q[0])
                return (cross > 0) == ccw

            ext = []
            for p, q, r in ((pts[i - 1], pts[i], pts[(i + 1) % n]), (pts[i], pts[(i + 1) % n], pts[(i + 2) % n])):
                ext.append(KERB_OFFSET + 0.2 if convex(p, q, r) else -(KERB_OFFSET - 0.2))
            cx = (ax + bx) / 2 + nx * KERB_OFFSET + ux * (ext[1] - ext[0]) / 2
            cz = (az + bz) / 2 + nz * KERB_OFFSET + uz * (ext[1] - ext[0]) / 2
            node = {
                "template": PROP + "Kerb.json",
                "name": "Kerb" + str(i + 1),
                "position": vec(cx, 0, cz),
            }
            if abs(uz) > 0.5:
                node["rotation"] = [0, 90, 0]
            node["scale"] = vec(length + ext[0] + ext[1], 1, 1)
            kerbs.append(node)
        return kerbs

    def template(self):
        assert self.outline and self.lots and self.spawn, self.name
        children = [{"template": PROP + "Ground.json", "name": "Ground", "position": [0, 0, 0]}]
        for i, (cx, cz, w, l) in enumerate(self.pads):
            children.append(
                {
                    "template": PROP + "Pad.json",
                    "name": "Pad" if len(self.pads) == 1 else "Pad" + str(i + 1),
                    "position": vec(cx, 0, cz),
                    "scale": vec(w, 1, l),
                }
            )
        children.append({"name": "Kerbs", "children": self._kerbs()})
        children.append({"name": "Obstacles", "children": self.obstacles})
        children.append({"name": "Lots", "children": self.lots})
        x, z, yaw = self.spawn
        children.append({"name": "SpawnPoint", "position": vec(x, 0, z), "rotation": vec(0, yaw, 0)})
        children.append(
            {
                "name": "MoveRectangle",
                "children": [
                    {"name": chr(ord("A") + i), "position": vec(px, 0, pz)} for i, (px, pz) in enumerate(self.outline)
                ],
            }
        )
        if self.path:
            children.append(
                {
                    "name": "PathPoints",
                    "children": [
                        {"name": "P" + str(i + 1), "position": vec(px, 0.2, pz)} for i, (px, pz) in enumerate(self.path)
                    ],
                }
            )
        return {"name": self.name, "children": children}


def toward(point, yaw, d):
    """`point` moved `d` metres along heading `yaw` (into a bay's mouth: its yaw)."""
    return (point[0] + d * math.sin(math.radians(yaw)), point[1] + d * math.cos(math.radians(yaw)))


def write(course, path):
    text = json.dumps(course.template(), indent=2, ensure_ascii=False)
    # Short number lists on one line, as in the hand-written levels.
    import re

    text = re.sub(r"\[\s+([-\d.]+),\s+([-\d.]+),\s+([-\d.]+)\s+\]", r"[\1, \2, \3]", text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text + "\n")
