"""The course props: cones, barriers, bollards, barrels, walls, the shuttle cart, trees,
bushes, fences, lamp posts and buildings, each exported as one binary glTF file.

  blender -b --factory-startup --python-exit-code 1 -P tools/models/props.py -- OUTDIR

Sizes match the colliders of the templates that use them (Templates/Entity/Levels/ and
Conus.json): each model stands on its origin, its footprint centred on it. Models that a
template stretches along X (walls) keep their detail in the Y-Z profile so they stretch
cleanly.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import modelkit as mk  # noqa: E402

ORANGE = "#FF7A1F"
WHITE = "#F7F7F2"
DARK = "#3A3D44"
TRUNK = "#8A5A36"
LEAF = "#58B84E"
LEAF_DARK = "#3E9A48"
LEAF_LIGHT = "#7ACC55"
CONCRETE = "#D9D6CE"
YELLOW = "#FFC83D"


def cone():
    b = mk.Builder("Cone")
    b.box((0.42, 0.05, 0.42), (0, 0.025, 0), "#E8621A", bevel=0.012)
    b.cylinder(0.17, 0.2, (0, 0.05, 0), ORANGE, radius_top=0.135, segments=14)
    b.cylinder(0.135, 0.11, (0, 0.25, 0), WHITE, radius_top=0.105, segments=14)
    b.cylinder(0.105, 0.14, (0, 0.36, 0), ORANGE, radius_top=0.075, segments=14)
    b.cylinder(0.075, 0.06, (0, 0.50, 0), WHITE, radius_top=0.06, segments=14)
    b.cylinder(0.06, 0.04, (0, 0.56, 0), ORANGE, radius_top=0.045, segments=14)
    return b.finish()


def barrel():
    b = mk.Builder("Barrel")
    r = 0.4
    b.cylinder(r, 0.06, (0, 0, 0), "#D8453C", segments=18)
    for y, h, c in ((0.06, 0.22, "#FF5A4E"), (0.28, 0.12, WHITE), (0.40, 0.22, "#FF5A4E"),
                    (0.62, 0.12, WHITE), (0.74, 0.2, "#FF5A4E")):
        b.cylinder(r - 0.01, h, (0, y, 0), c, segments=18)
    b.cylinder(r, 0.03, (0, 0.28, 0), "#D8453C", segments=18)
    b.cylinder(r, 0.03, (0, 0.71, 0), "#D8453C", segments=18)
    b.cylinder(r - 0.02, 0.06, (0, 0.94, 0), "#D8453C", segments=18)
    b.cylinder(0.33, 0.01, (0, 1.0, 0), "#B8352E", segments=18)
    b.cylinder(0.05, 0.02, (0.2, 1.0, 0), DARK, segments=8)
    return b.finish()


def bollard():
    b = mk.Builder("Bollard")
    b.cylinder(0.25, 0.08, (0, 0, 0), DARK, segments=14)
    b.cylinder(0.22, 0.6, (0, 0.08, 0), "#FF8A1F", segments=14)
    b.cylinder(0.225, 0.1, (0, 0.68, 0), WHITE, segments=14)
    b.cylinder(0.22, 0.12, (0, 0.78, 0), "#FF8A1F", segments=14)
    b.cylinder(0.23, 0.06, (0, 0.9, 0), DARK, segments=14)
    b.cylinder(0.2, 0.04, (0, 0.96, 0), DARK, radius_top=0.12, segments=14)
    return b.finish()


def wall():
    # A concrete barrier, 1 m long (stretched along X by the template), 1 m high, 0.4 m
    # deep: a sloped foot, a body and a yellow rail along the top.
    b = mk.Builder("Wall")
    body = [(-0.2, 0.0), (0.2, 0.0), (0.2, 0.12), (0.13, 0.32), (0.11, 0.86), (-0.11, 0.86),
            (-0.13, 0.32), (-0.2, 0.12)]
    b.prism(body, 1.0, (0, 0, 0), CONCRETE)
    b.box((1.0, 0.14, 0.24), (0, 0.93, 0), YELLOW, bevel=0.02)
    b.box((1.0, 0.04, 0.405), (0, 0.14, 0), "#B9B5AC")
    return b.finish()


def shuttle():
    # A luggage cart that shuttles across the course: 0.8 wide, 0.9 high, 1.6 long.
    b = mk.Builder("Shuttle")
    for x in (-0.3, 0.3):
        for z in (-0.55, 0.55):
            b.cylinder(0.12, 0.08, (x, 0.12, z), DARK, segments=10, rot_z=90)
    b.box((0.8, 0.12, 1.6), (0, 0.22, 0), "#3F83E0", bevel=0.03)
    b.box((0.72, 0.55, 1.3), (0, 0.56, 0.05), "#5AA9FF", bevel=0.06)
    b.box((0.74, 0.07, 1.32), (0, 0.62, 0.05), YELLOW)
    b.box((0.6, 0.04, 0.04), (0, 0.88, -0.72), WHITE)
    for x in (-0.28, 0.28):
        b.box((0.04, 0.6, 0.04), (x, 0.58, -0.72), WHITE)
    return b.finish()


def tree_round():
    b = mk.Builder("TreeRound")
    b.cylinder(0.16, 1.3, (0, 0, 0), TRUNK, segments=8, radius_top=0.11)
    b.ico(1.05, (0, 1.95, 0), LEAF, subdivisions=1, squash=0.95)
    b.ico(0.7, (0.45, 2.45, 0.2), LEAF_LIGHT, subdivisions=1)
    b.ico(0.65, (-0.4, 1.6, -0.3), LEAF_DARK, subdivisions=1)
    return b.finish()


def tree_pine():
    b = mk.Builder("TreePine")
    b.cylinder(0.14, 0.8, (0, 0, 0), TRUNK, segments=8)
    for y, r, h, c in ((0.6, 1.0, 1.3, LEAF_DARK), (1.4, 0.8, 1.2, "#47A552"),
                       (2.2, 0.55, 1.1, LEAF)):
        b.cylinder(r, h, (0, y, 0), c, segments=9, radius_top=0.02, smooth=False)
    return b.finish()


def bush():
    b = mk.Builder("Bush")
    b.ico(0.6, (0, 0.4, 0), LEAF_DARK, squash=0.75)
    b.ico(0.45, (0.45, 0.35, 0.1), LEAF, squash=0.8)
    b.ico(0.4, (-0.4, 0.3, -0.1), LEAF_LIGHT, squash=0.8)
    return b.finish()


def fence():
    # One 2 m section of a white picket fence, along X.
    b = mk.Builder("Fence")
    # Plain boxes: the fence runs all round a course, so it stays a few hundred vertices.
    for i in range(9):
        b.box((0.09, 0.8, 0.04), (-0.88 + i * 0.22, 0.4, 0), WHITE)
    for y in (0.25, 0.6):
        b.box((2.0, 0.07, 0.03), (0, y, -0.035), "#E4E4DC")
    b.box((0.1, 0.95, 0.1), (-1.0, 0.475, -0.02), "#E4E4DC")
    return b.finish()


def lamp_post():
    b = mk.Builder("LampPost")
    b.cylinder(0.16, 0.3, (0, 0, 0), DARK, segments=10)
    b.cylinder(0.07, 4.2, (0, 0.3, 0), "#5A6270", segments=10, radius_top=0.05)
    b.box((0.06, 0.06, 0.9), (0, 4.45, 0.4), "#5A6270")
    b.box((0.3, 0.12, 0.5), (0, 4.4, 0.85), DARK, bevel=0.03)
    b.box((0.24, 0.03, 0.42), (0, 4.33, 0.85), "#FFF3C4")
    return b.finish()


def _windows(b, width, depth, floors, floor_h, base, color, frame):
    # A ribbon window round every floor: one glass band a side between white sills.
    for f in range(floors):
        y = base + f * floor_h + floor_h * 0.55
        b.box((width + 0.06, 1.0, depth + 0.06), (0, y, 0), color)
        b.box((width + 0.1, 0.12, depth + 0.1), (0, y - 0.56, 0), frame)


def building_shop():
    # A corner shop: 9 x 4.2 x 7 m, striped awning over its front (+Z).
    b = mk.Builder("BuildingShop")
    w, h, d = 9.0, 4.2, 7.0
    b.box((w, h, d), (0, h / 2, 0), "#F4E3C1", bevel=0.05)
    b.box((w + 0.2, 0.35, d + 0.2), (0, h + 0.17, 0), "#C9694A", bevel=0.04)
    b.box((w - 1.5, 1.6, 0.06), (0, 1.3, d / 2 + 0.02), "#8FC7E8")
    b.box((1.2, 2.2, 0.08), (-w / 2 + 1.2, 1.1, d / 2 + 0.03), "#6B4A35")
    for i in range(8):
        x = -w / 2 + 0.6 + i * (w - 1.2) / 8 + (w - 1.2) / 16
        b.box(((w - 1.2) / 8, 0.08, 1.3), (x, 2.65, d / 2 + 0.6),
              "#E8514A" if i % 2 == 0 else WHITE, rot_x=-18)
    b.box((3.6, 0.7, 0.12), (0, 3.45, d / 2 + 0.05), "#3F83E0", bevel=0.03)
    _windows_sides(b, w, d, 1, 3.0, 0.8, "#8FC7E8", WHITE)
    return b.finish()


def _windows_sides(b, width, depth, floors, floor_h, base, color, frame):
    for f in range(floors):
        y = base + f * floor_h + floor_h * 0.4
        m = max(1, int(depth / 2.2))
        for i in range(m):
            z = -depth / 2 + (i + 0.5) * depth / m
            for x in (width / 2 + 0.01, -width / 2 - 0.01):
                b.box((0.04, 1.1, 1.0), (x, y, z), frame)
                b.box((0.06, 0.94, 0.84), (x, y, z), color)


def building_office(name, wall, trim, glass, floors):
    # An office block: 8 x 3 m a floor x 8 m, with a roof edge and a plant room.
    b = mk.Builder(name)
    w, d, fh = 8.0, 8.0, 3.0
    h = floors * fh
    b.box((w, h, d), (0, h / 2, 0), wall, bevel=0.05)
    b.box((w + 0.3, 0.3, d + 0.3), (0, h + 0.15, 0), trim)
    b.box((2.6, 1.4, 2.4), (1.2, h + 1.0, -1.0), trim, bevel=0.05)
    for f in range(1, floors):
        b.box((w + 0.08, 0.12, d + 0.08), (0, f * fh, 0), trim)
    _windows(b, w, d, floors, fh, 0.0, glass, "#F7F7F2")
    b.box((2.0, 2.4, 0.1), (0, 1.2, d / 2 + 0.05), "#5C8DB8")
    return b.finish()


def building_house():
    # A two-storey house: 7 x 5.5 x 6 m with a pitched roof (ridge along X).
    b = mk.Builder("BuildingHouse")
    w, h, d = 7.0, 5.5, 6.0
    b.box((w, h, d), (0, h / 2, 0), "#FFF1DA", bevel=0.04)
    roof = [(-d / 2 - 0.4, 0.0), (d / 2 + 0.4, 0.0), (0.0, 2.6)]
    b.prism(roof, w + 0.5, (0, h - 0.05, 0), "#D8643F")
    b.box((0.7, 1.6, 0.7), (2.0, h + 1.6, -0.8), "#B5533A")
    b.box((1.1, 2.1, 0.08), (0, 1.05, d / 2 + 0.03), "#7A5236")
    for x in (-2.3, 2.3):
        for y in (1.5, 4.0):
            b.box((1.2, 1.1, 0.05), (x, y, d / 2 + 0.02), WHITE)
            b.box((1.0, 0.9, 0.07), (x, y, d / 2 + 0.02), "#8FC7E8")
    b.box((1.2, 1.1, 0.05), (0, 4.0, d / 2 + 0.02), WHITE)
    b.box((1.0, 0.9, 0.07), (0, 4.0, d / 2 + 0.02), "#8FC7E8")
    _windows_sides(b, w, d, 2, 2.6, 0.5, "#8FC7E8", WHITE)
    return b.finish()


PROPS = {
    "Cone": cone,
    "Barrel": barrel,
    "Bollard": bollard,
    "Wall": wall,
    "Shuttle": shuttle,
    "TreeRound": tree_round,
    "TreePine": tree_pine,
    "Bush": bush,
    "Fence": fence,
    "LampPost": lamp_post,
    "BuildingShop": building_shop,
    "BuildingOffice": lambda: building_office("BuildingOffice", "#DDE3EA", "#9AA6B5", "#7FB3D9", 4),
    "BuildingBrick": lambda: building_office("BuildingBrick", "#D98A62", "#B5654A", "#8FC7E8", 3),
    "BuildingHouse": building_house,
}


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(argv) != 1:
        raise SystemExit("usage: blender -b -P props.py -- OUTDIR")
    out = argv[0]
    for name, build in PROPS.items():
        mk.reset_scene()
        obj = build()
        path = os.path.join(out, name + ".glb")
        mk.export_glb([obj], path)
        print("prop %-15s %6d bytes" % (name, os.path.getsize(path)))


main()
