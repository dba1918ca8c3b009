"""The player's cars, one binary glTF each, built around the sizes the car templates give
the physics (collider box, wheel places and radius), so handling tuned on those stays valid.

  blender -b --factory-startup --python-exit-code 1 -P tools/models/cars.py -- OUTDIR [NAME...]

Each file has these nodes, which the car templates and the game look up:
  Body            the painted shell with its cabin, bumpers and trim: one mesh, the one that dents
  Glass           windscreen and windows (blended)
  Lights/HeadLightLeft, HeadLightRight, TailLightLeft, TailLightRight   glowing lamps
  Wheels/FrontLeft, FrontRight, RearLeft, RearRight   a wheel each, centred, axle along X
  SmokeNode       the exhaust (empty)
  ContactShadow   the soft dark blob on the ground under the car
and per car extras (TaxiSign, LightBar).
"""
import math
import os
import sys

import bmesh
import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import modelkit as mk  # noqa: E402

TRIM = mk.rgba("#2B2F36")       # bumpers, grille, sills
UNDER = mk.rgba("#1A1C20")      # underside and wheel wells
TYRE = mk.rgba("#23252B")
RIM = mk.rgba("#D5DAE1")
SPOKE = mk.rgba("#8A9099")
PLATE = mk.rgba("#F4F4F0")
CHROME = mk.rgba("#B9C0C9")

GLASS_ALPHA = 0.9
GLASS_LOW = mk.rgba("#22324A")   # glass colour at the belt line
GLASS_HIGH = mk.rgba("#7FA7CF")  # and at the roof: a sky reflection


# 2D helpers on side profiles: points (z, y) -------------------------------------------------

def clip(poly, a, b, c):
    """Keeps the part of a convex polygon where a*z + b*y + c >= 0."""
    out = []
    for i, p in enumerate(poly):
        q = poly[(i + 1) % len(poly)]
        fp, fq = a * p[0] + b * p[1] + c, a * q[0] + b * q[1] + c
        if fp >= 0:
            out.append(p)
        if (fp >= 0) != (fq >= 0):
            t = fp / (fp - fq)
            out.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
    return out


def inset(poly, d):
    """A convex polygon (either winding) shrunk by `d` on every side."""
    n = len(poly)
    area = sum(poly[i][0] * poly[(i + 1) % n][1] - poly[(i + 1) % n][0] * poly[i][1]
               for i in range(n))
    sign = 1.0 if area > 0 else -1.0
    lines = []
    for i in range(n):
        p, q = poly[i], poly[(i + 1) % n]
        dz, dy = q[0] - p[0], q[1] - p[1]
        length = math.hypot(dz, dy)
        if length < 1e-6:
            continue
        nz, ny = -dy / length * sign, dz / length * sign  # inward normal
        lines.append(((p[0] + nz * d, p[1] + ny * d), (dz, dy)))
    out = []
    for i in range(len(lines)):
        (p1, d1), (p2, d2) = lines[i - 1], lines[i]
        den = d1[0] * d2[1] - d1[1] * d2[0]
        if abs(den) < 1e-9:
            out.append(p2)
            continue
        t = ((p2[0] - p1[0]) * d2[1] - (p2[1] - p1[1]) * d2[0]) / den
        out.append((p1[0] + t * d1[0], p1[1] + t * d1[1]))
    return out


def lerp(a, b, t):
    return a + (b - a) * t


# The car ------------------------------------------------------------------------------------

class Car:
    """One car's shape. Lengths are metres in the game frame, z forward, y up."""

    def __init__(self, name, paint, collider, collider_y, wheel, smoke, **kw):
        self.name = name
        self.paint = mk.rgba(paint)
        self.width, self.height, self.length = collider
        self.bottom = collider_y - self.height / 2
        self.top = collider_y + self.height / 2
        # wheel: (x, y, front z, rear z, radius)
        self.wx, self.wy, self.wzf, self.wzr, self.wr = wheel
        self.smoke = smoke
        self.wheel_width = kw.get("wheel_width", 0.26)
        self.hood = kw.get("hood", self.bottom + 0.52)   # hood top at the windscreen
        self.deck = kw.get("deck", self.hood + 0.02)     # boot top at the rear
        self.nose = kw.get("nose", 0.45)                 # length of the hood's rounded front
        self.nose_drop = kw.get("nose_drop", 0.1)
        self.tail = kw.get("tail", 0.2)
        self.tail_drop = kw.get("tail_drop", 0.06)
        # cabin: (rear base z, rear roof z, front roof z, front base z); roof at the top
        self.cabin = kw["cabin"]
        self.roof = kw.get("roof", self.top)
        self.cabin_width = kw.get("cabin_width", self.width - 0.2)
        self.tumble = kw.get("tumble", 0.86)
        self.cabin_paint = mk.rgba(kw["cabin_paint"]) if "cabin_paint" in kw else self.paint
        self.pillars = kw.get("pillars", [])            # z of pillars between side windows
        self.light_y = kw.get("light_y", None)
        self.light_x = kw.get("light_x", self.width / 2 - 0.32)
        self.livery = kw.get("livery", None)           # (centre, normal, colour) -> colour
        self.extras = kw.get("extras", [])            # (car) -> parts joined into Body
        self.nodes = kw.get("nodes", [])              # (car) -> nodes of their own
        self.bed = kw.get("bed", None)                 # (front z, depth) of an open bed
        self.cargo = kw.get("cargo", None)             # (size, centre, colour) of a box body

    # Heights of the lower body's top line at a z.
    def belt_at(self, z):
        zr, zf = -self.length / 2, self.length / 2 - self.nose
        t = min(max((z - zr) / (zf - zr), 0.0), 1.0)
        return lerp(self.deck, self.hood, t)

    def lower_profile(self):
        L, y0 = self.length / 2, self.bottom
        return [
            (-L, y0 + 0.1), (-L, self.deck - self.tail_drop), (-L + self.tail, self.deck),
            (L - self.nose, self.hood), (L, self.hood - self.nose_drop), (L, y0 + 0.1),
            (L - 0.2, y0), (-L + 0.2, y0),
        ]

    def cabin_profile(self):
        zrb, zrr, zfr, zfb = self.cabin
        return [(zrb, self.belt_at(zrb) - 0.05), (zrr, self.roof), (zfr, self.roof),
                (zfb, self.belt_at(zfb) - 0.05)]

    def cabin_half(self, y):
        base = min(p[1] for p in self.cabin_profile())
        t = (y - base) / (self.roof - base)
        return 0.5 * self.cabin_width * (1.0 + (self.tumble - 1.0) * t)


def body(car):
    """The painted shell: lower body with arches, cabin, bumpers, grille, mirrors, plates."""
    lower = mk.mesh_object("Lower", mk.profile_bm(car.lower_profile(), car.width))
    mk.bevel(lower, 0.13, 3)
    for z in (car.wzf, car.wzr):
        for side in (-1, 1):
            x = side * (car.width / 2 - 0.17)
            mk.cut(lower, mk.cylinder_bm(car.wr + 0.06, 0.5, 24, "x", (x, car.wy, z)))
    if car.bed:
        front, depth = car.bed
        L = car.length / 2
        size = (car.width - 0.16, depth + 1.0, front + L - 0.1)
        mk.cut(lower, mk.box_bm(size, (0, car.deck - depth + size[1] / 2, (front - L + 0.1) / 2)))

    def lower_color(c, n):
        for z in (car.wzf, car.wzr):
            if math.hypot(c.y - car.wy, c.z - z) < car.wr + 0.075 and abs(c.x) < car.width / 2 - 0.02:
                return UNDER
        if n.y < -0.6:
            return UNDER
        if car.bed and n.y > 0.6 and c.y < car.deck - 0.05 and c.z < car.bed[0]:
            return TRIM  # the bed's floor
        colour = car.paint
        return car.livery(c, n, colour) if car.livery else colour
    mk.paint(lower, lower_color)

    cabin = mk.mesh_object("Cabin", mk.profile_bm(car.cabin_profile(), car.cabin_width, car.tumble))
    mk.bevel(cabin, 0.07, 3)
    mk.fill(cabin, car.cabin_paint)

    parts = [lower, cabin]
    L, y0 = car.length / 2, car.bottom
    for end in (-1, 1):  # bumpers and the plate on each
        bz = end * (L - 0.1)
        bumper = mk.mesh_object("Bumper", mk.box_bm((car.width - 0.04, 0.2, 0.2), (0, y0 + 0.13, bz)))
        mk.bevel(bumper, 0.06, 2)
        mk.fill(bumper, TRIM)
        plate = mk.mesh_object("Plate", mk.box_bm((0.44, 0.11, 0.03), (0, y0 + 0.28, end * (L - 0.005))))
        mk.fill(plate, PLATE)
        parts += [bumper, plate]
    grille_y = (car.hood - car.nose_drop + y0 + 0.3) / 2
    grille = mk.mesh_object("Grille", mk.box_bm((car.width - 2 * car.light_x - 0.1 + 0.5, 0.1, 0.04),
                                                  (0, grille_y, L - 0.015)))
    mk.bevel(grille, 0.02, 1)
    mk.fill(grille, TRIM)
    parts.append(grille)
    zf = car.cabin[3]
    for side in (-1, 1):  # mirrors at the front of the cabin
        m = mk.mesh_object("Mirror", mk.box_bm((0.16, 0.1, 0.08),
                                               (side * min(car.cabin_half(car.belt_at(zf)) + 0.07, car.width / 2 - 0.04),
                                                car.belt_at(zf) + 0.07, zf - 0.12)))
        mk.bevel(m, 0.03, 2)
        mk.fill(m, car.cabin_paint)
        parts.append(m)
    pipe = mk.mesh_object("Pipe", mk.cylinder_bm(0.045, 0.16, 10, "z", (car.smoke[0], car.smoke[1], car.smoke[2] + 0.1)))
    mk.fill(pipe, CHROME)
    parts.append(pipe)
    if car.cargo:
        size, centre, colour = car.cargo
        box = mk.mesh_object("Cargo", mk.box_bm(size, centre))
        mk.bevel(box, 0.06, 2)
        mk.fill(box, mk.rgba(colour))
        parts.append(box)
    if car.bed:  # the rear wheels' humps inside the bed
        floor = car.deck - car.bed[1]
        for side in (-1, 1):
            hump = mk.mesh_object("Hump", mk.box_bm(
                (0.36, car.wy + car.wr + 0.1 - floor, 2 * car.wr + 0.2),
                (side * (car.width / 2 - 0.26), (floor + car.wy + car.wr + 0.1) / 2, car.wzr)))
            mk.bevel(hump, 0.05, 2)
            mk.fill(hump, car.paint)
            parts.append(hump)
    for extra in car.extras:
        parts += extra(car)
    shell = mk.join(parts, "Body")
    mk.smooth(shell, 35)
    shell.data.materials.clear()
    shell.data.materials.append(mk.material("Paint", roughness=0.35))
    return shell


def glass(car):
    """Windscreen, rear window and side windows, just outside the cabin's faces."""
    prof = car.cabin_profile()
    zrb, zrr, zfr, zfb = car.cabin
    bm = bmesh.new()
    off, frame = 0.008, 0.07

    def window(points3):
        bm.faces.new([bm.verts.new(mk.to_blender(p)) for p in points3])

    # Sides: the cabin's side above the belt line, shrunk by the frame, split at the pillars.
    belt = max(car.belt_at(zrb), car.belt_at(zfb)) + 0.04
    side = inset(clip(prof, 0, 1, -belt), frame)
    cuts = sorted(car.pillars)
    pieces = []
    edges = [-1e9] + cuts + [1e9]
    for i in range(len(edges) - 1):
        piece = clip(side, 1, 0, -(edges[i] + (0.05 if i > 0 else 0)))
        piece = clip(piece, -1, 0, edges[i + 1] - (0.05 if i + 1 < len(edges) - 1 else 0))
        if len(piece) >= 3:
            pieces.append(piece)
    for piece in pieces:
        for s in (-1, 1):
            pts = [(s * (car.cabin_half(y) + off), y, z) for z, y in piece]
            window(pts if s > 0 else list(reversed(pts)))

    # Windscreen and rear window: the sloped faces, shrunk by the frame.
    for (zb, yb), (zt, yt), front in (((zfb, prof[3][1]), (zfr, car.roof), True),
                                      ((zrb, prof[0][1]), (zrr, car.roof), False)):
        ylo = max(yb, car.belt_at(zb) + 0.02) + frame * 0.6
        yhi = yt - frame
        pts = []
        for y, shrink in ((ylo, frame), (yhi, frame)):
            t = (y - yb) / (yt - yb)
            z = lerp(zb, zt, t)
            h = car.cabin_half(y) - shrink
            pts.append((y, z, h))
        # outward normal in (z, y) of the sloped face
        dz, dy = zt - zb, yt - yb
        length = math.hypot(dz, dy)
        nz, ny = (dy / length, -dz / length) if front else (-dy / length, dz / length)
        if ny < 0:
            nz, ny = -nz, -ny
        quad = [(-pts[0][2], pts[0][0], pts[0][1]), (pts[0][2], pts[0][0], pts[0][1]),
                (pts[1][2], pts[1][0], pts[1][1]), (-pts[1][2], pts[1][0], pts[1][1])]
        quad = [(x, y + ny * off, z + nz * off) for x, y, z in quad]
        window(quad)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    # recalc_face_normals cannot orient open panels: point each away from the cabin's centre.
    centre = mk.to_blender((0, (car.belt_at(0) + car.roof) / 2, (zrb + zfb) / 2))
    for f in bm.faces:
        if f.normal.dot(f.calc_center_median() - centre) < 0:
            f.normal_flip()
    obj = mk.mesh_object("Glass", bm, mat=mk.material("Glass", alpha=GLASS_ALPHA, roughness=0.1))
    lo, hi = car.belt_at(0), car.roof
    mk.paint_points(obj, lambda p: tuple(lerp(GLASS_LOW[i], GLASS_HIGH[i], min(max((p.y - lo) / (hi - lo), 0), 1)) for i in range(3)) + (1.0,))
    mk.smooth(obj, 10)
    return obj


def lights(car):
    root = mk.empty("Lights")
    L = car.length / 2
    y = car.light_y if car.light_y is not None else car.hood - car.nose_drop - 0.1
    head = mk.material("HeadLight", mk.rgba("#FFF6DA"), emission=(0.85, 0.82, 0.65))
    tail = mk.material("TailLight", mk.rgba("#B0121A"), emission=(0.3, 0.02, 0.02))
    made = {}
    for name, mat, z, size in (("HeadLight", head, L - 0.01, (0.36, 0.15, 0.08)),
                               ("TailLight", tail, -L + 0.01, (0.34, 0.13, 0.08))):
        for side, suffix in ((-1, "Left"), (1, "Right")):
            at = (side * car.light_x, y, z)
            if name not in made:
                bm = mk.box_bm(size)
                obj = mk.mesh_object(name + suffix, bm, root, at, mat)
                mk.bevel(obj, 0.035, 2)
                obj.data.name = name
                mk.smooth(obj, 35)
                made[name] = obj
            else:
                mk.instance(name + suffix, made[name], root, at)
    return root


def wheel_mesh(radius, width):
    tyre = mk.mesh_object("Tyre", mk.cylinder_bm(radius, width, 20, "x"))
    mk.bevel(tyre, 0.05, 2)
    mk.fill(tyre, TYRE)
    rim = mk.mesh_object("Rim", mk.cylinder_bm(radius * 0.62, width + 0.02, 20, "x"))
    mk.bevel(rim, 0.015, 1)
    mk.fill(rim, RIM)
    hub = mk.mesh_object("Hub", mk.cylinder_bm(radius * 0.2, width + 0.04, 10, "x"))
    mk.fill(hub, SPOKE)
    parts = [tyre, rim, hub]
    for side in (-1, 1):  # five spokes on each face, so a turning wheel shows it
        for k in range(5):
            a = 2 * math.pi * k / 5
            r = radius * 0.38
            spoke = mk.mesh_object("Spoke", mk.box_bm((0.03, radius * 0.09, radius * 0.42)))
            spoke.rotation_euler = (a, 0, 0)
            spoke.location = mk.to_blender((side * (width / 2 + 0.01), r * math.cos(a), -r * math.sin(a)))
            bpy.context.view_layer.update()
            bpy.ops.object.select_all(action="DESELECT")
            spoke.select_set(True)
            bpy.context.view_layer.objects.active = spoke
            bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
            mk.fill(spoke, SPOKE)
            parts.append(spoke)
    w = mk.join(parts, "Wheel")
    mk.smooth(w, 35)
    w.data.materials.clear()
    w.data.materials.append(mk.material("Paint", roughness=0.35))
    return w


def wheels(car):
    root = mk.empty("Wheels")
    first = None
    for name, x, z in (("FrontLeft", -car.wx, car.wzf), ("FrontRight", car.wx, car.wzf),
                       ("RearLeft", -car.wx, car.wzr), ("RearRight", car.wx, car.wzr)):
        if first is None:
            first = wheel_mesh(car.wr, car.wheel_width)
            first.name = name
            first.parent = root
            first.location = mk.to_blender((x, car.wy, z))
        else:
            mk.instance(name, first, root, (x, car.wy, z))
    return root


def contact_shadow(car):
    """A dark rounded blob whose alpha fades to nothing past the car's outline."""
    bm = bmesh.new()
    hw, hl = car.width / 2, car.length / 2
    rings = [(-0.1, 0.6), (0.1, 0.3), (0.32, 0.0)]  # (grow in metres, alpha)
    verts = []
    seg = 8  # points per rounded corner
    for grow, alpha in rings:
        ring = []
        r = 0.35 + grow
        for corner, (cx, cz) in enumerate(((hw - 0.35, hl - 0.35), (-(hw - 0.35), hl - 0.35),
                                            (-(hw - 0.35), -(hl - 0.35)), (hw - 0.35, -(hl - 0.35)))):
            for k in range(seg + 1):
                a = math.pi / 2 * (corner + k / seg)
                ring.append(bm.verts.new(mk.to_blender((cx + r * math.cos(a), 0.025, cz + r * math.sin(a)))))
        verts.append((ring, alpha))
    centre_ring = verts[0][0]
    bm.faces.new(centre_ring)
    for (inner, _), (outer, _) in zip(verts, verts[1:]):
        n = len(inner)
        for i in range(n):
            j = (i + 1) % n
            bm.faces.new((inner[i], inner[j], outer[j], outer[i]))
    for f in bm.faces:
        if f.normal.z < 0:
            f.normal_flip()
    alpha_of = [alpha for ring, alpha in verts for _ in ring]  # in creation order
    obj = mk.mesh_object("ContactShadow", bm,
                         mat=mk.material("Shadow", (0.0, 0.0, 0.0, 1.0), alpha=1.0, roughness=1))
    me = obj.data
    attr = me.color_attributes.new("Col", "FLOAT_COLOR", "POINT")
    for v in me.vertices:
        attr.data[v.index].color = (0.05, 0.06, 0.08, alpha_of[v.index])
    mk.smooth(obj, 90)
    return obj


def build(car, out):
    mk.reset_scene()
    body(car)
    glass(car)
    lights(car)
    wheels(car)
    mk.empty("SmokeNode", None, car.smoke)
    contact_shadow(car)
    for node in car.nodes:
        node(car)
    mk.export_scene_glb(os.path.join(out, car.name + ".glb"))


# Extras -------------------------------------------------------------------------------------

def rounded(name, size, centre, colour, width=0.03, segments=2):
    obj = mk.mesh_object(name, mk.box_bm(size, centre))
    mk.bevel(obj, width, segments)
    mk.fill(obj, colour)
    return obj


def roof_centre(car):
    zrb, zrr, zfr, zfb = car.cabin
    return (zrr + zfr) / 2


def taxi_sign(car):
    """The lit roof sign: a glowing yellow box with TAXI in black on both faces."""
    z = roof_centre(car)
    sign = mk.mesh_object("TaxiSign", mk.box_bm((0.62, 0.18, 0.26), (0, 0, 0)), None,
                          (0, car.roof + 0.09, z),
                          mk.material("Sign", mk.rgba("#FFE9A0"), emission=(0.75, 0.6, 0.15)))
    mk.bevel(sign, 0.04, 2)
    mk.smooth(sign, 35)
    letters = []
    for face in (-1, 1):
        curve = bpy.data.curves.new("Taxi", "FONT")
        curve.body = "TAXI"
        curve.size = 0.13
        curve.extrude = 0.006
        curve.resolution_u = 2
        curve.align_x = "CENTER"
        curve.align_y = "CENTER"
        text = bpy.data.objects.new("Taxi", curve)
        bpy.context.scene.collection.objects.link(text)
        # Text lies in Blender's XY plane; stand it up on the sign's front or back face.
        text.rotation_euler = (math.pi / 2, 0, math.pi if face < 0 else 0)
        text.location = mk.to_blender((0, car.roof + 0.09, z + face * 0.135))
        bpy.context.view_layer.update()
        me = bpy.data.meshes.new_from_object(text.evaluated_get(bpy.context.evaluated_depsgraph_get()))
        obj = bpy.data.objects.new("TaxiText", me)
        bpy.context.scene.collection.objects.link(obj)
        obj.matrix_world = text.matrix_world
        bpy.data.objects.remove(text, do_unlink=True)
        bpy.ops.object.select_all(action="DESELECT")
        obj.select_set(True)
        bpy.context.view_layer.objects.active = obj
        bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
        for v in obj.data.vertices:  # into the sign's frame
            v.co -= mk.to_blender((0, car.roof + 0.09, z))
        mk.fill(obj, mk.rgba("#15171C"))
        obj.data.materials.clear()
        obj.data.materials.append(mk.material("Paint", roughness=0.35))
        letters.append(obj)
    text = mk.join(letters, "TaxiText")
    text.parent = sign
    text.location = (0, 0, 0)
    mk.flat(text)
    return sign


def light_bar(car):
    """The police light bar: a dark base with a red and a blue lamp that glow."""
    z = roof_centre(car)
    bar = mk.mesh_object("LightBar", mk.box_bm((1.0, 0.07, 0.26)), None, (0, car.roof + 0.035, z),
                         mk.material("Paint", roughness=0.35))
    mk.bevel(bar, 0.025, 2)
    mk.fill(bar, TRIM)
    for side, name, colour, glow in ((-1, "LightBarRed", "#FF2B2B", (0.9, 0.05, 0.05)),
                                     (1, "LightBarBlue", "#2B6BFF", (0.05, 0.25, 1.0))):
        lamp = mk.mesh_object(name, mk.box_bm((0.42, 0.12, 0.22)), bar, (side * 0.23, 0.08, 0),
                              mk.material(name, mk.rgba(colour), emission=glow))
        mk.bevel(lamp, 0.04, 2)
        mk.smooth(lamp, 35)
    return bar


def spare_wheel(car):
    """A spare tyre on the tailgate."""
    L = car.length / 2
    wheel = mk.mesh_object("SpareWheel", mk.cylinder_bm(car.wr * 0.85, 0.2, 20, "z"), None,
                           (0, car.deck - 0.2, -L + 0.02), mk.material("Paint", roughness=0.35))
    mk.bevel(wheel, 0.05, 2)
    mk.fill(wheel, TYRE)
    cover = mk.mesh_object("Cover", mk.cylinder_bm(car.wr * 0.5, 0.22, 16, "z"))
    mk.fill(cover, car.paint)
    cover.location = wheel.location
    wheel = mk.join([wheel, cover], "SpareWheel")
    mk.smooth(wheel, 35)
    return wheel


def spoiler(car):
    L = car.length / 2
    y = car.deck + 0.17
    parts = [rounded("Wing", (car.width - 0.2, 0.05, 0.34), (0, y, -L + 0.25), TRIM, 0.02)]
    for side in (-1, 1):
        parts.append(rounded("Leg", (0.06, 0.17, 0.14), (side * 0.45, y - 0.09, -L + 0.28), TRIM, 0.02))
    return parts


def stripes(car):
    """Twin racing stripes over the hood, the roof and the boot."""
    L = car.length / 2
    zrb, zrr, zfr, zfb = car.cabin
    parts = []
    for side in (-1, 1):
        x = side * 0.2
        parts.append(rounded("Stripe", (0.16, 0.02, L - car.nose - zfb + 0.02),
                             (x, lerp(car.belt_at(zfb), car.hood, 0.5) + 0.006,
                              (zfb + L - car.nose) / 2), TRIM, 0.005, 1))
        parts.append(rounded("Stripe", (0.16, 0.02, zfr - zrr), (x, car.roof + 0.004, (zfr + zrr) / 2),
                             TRIM, 0.005, 1))
        parts.append(rounded("Stripe", (0.16, 0.02, zrb + L - car.tail),
                             (x, lerp(car.deck, car.belt_at(zrb), 0.5) + 0.006, (zrb - L + car.tail) / 2),
                             TRIM, 0.005, 1))
    return parts


def police_doors(car):
    """Dark blue door panels on the white body."""
    parts = []
    y0, y1 = car.bottom + 0.14, car.belt_at(0) - 0.06
    for side in (-1, 1):
        parts.append(rounded("Door", (0.02, y1 - y0, 1.7), (side * (car.width / 2 + 0.004), (y0 + y1) / 2, 0.05),
                             mk.rgba("#1B3A8C"), 0.008, 1))
    return parts


# The garage ---------------------------------------------------------------------------------

CARS = [
    # The first car keeps the very radius its physics wheels had before they were modelled
    # (0.35 m as the old mesh measured it, to the float): the autopilot's drive through every
    # level, tuned on it, follows it to the last digit.
    Car("Sedan", "#E8452C", (1.8, 1.08, 4.2), 0.84, (0.8, 0.35, 1.25, -1.25, 0.34999996),
        (0.45, 0.3, -2.15), hood=0.84, deck=0.86, cabin=(-1.35, -0.85, 0.35, 0.95),
        pillars=[-0.2]),
    Car("Hatch", "#F5C518", (1.72, 1.13, 3.6), 0.865, (0.76, 0.35, 0.95, -0.95, 0.35),
        (0.41, 0.3, -1.85), hood=0.84, deck=0.88, nose=0.4, tail=0.12, tail_drop=0.04,
        cabin=(-1.72, -1.6, 0.1, 0.75), pillars=[-0.55], cabin_width=1.56),
    Car("Taxi", "#FFB300", (1.8, 1.08, 4.3), 0.84, (0.8, 0.35, 1.3, -1.3, 0.35),
        (0.45, 0.3, -2.2), hood=0.84, deck=0.86, cabin=(-1.4, -0.9, 0.35, 0.95),
        pillars=[-0.25], nodes=[taxi_sign]),
    Car("Pickup", "#1FA38A", (1.9, 1.23, 4.8), 0.985, (0.85, 0.42, 1.55, -1.55, 0.42),
        (0.5, 0.37, -2.45), hood=0.98, deck=1.0, nose=0.55, tail=0.08, tail_drop=0.03,
        cabin=(-0.2, -0.12, 0.8, 1.2), bed=(-0.3, 0.36), cabin_width=1.74, tumble=0.9),
    Car("Van", "#DCEBFA", (1.9, 1.48, 4.6), 1.04, (0.85, 0.35, 1.45, -1.45, 0.35),
        (0.5, 0.3, -2.35), hood=0.92, deck=0.96, nose=0.35, tail=0.1, tail_drop=0.04,
        cabin=(-2.28, -2.2, 1.05, 1.72), pillars=[-1.05, 0.25], cabin_width=1.8, tumble=0.94,
        cabin_paint="#DCEBFA"),
    Car("Coupe", "#8E44AD", (1.8, 0.93, 4.1), 0.765, (0.8, 0.35, 1.2, -1.2, 0.35),
        (0.45, 0.3, -2.1), hood=0.8, deck=0.82, nose=0.5, cabin=(-1.5, -0.55, 0.25, 0.95),
        tumble=0.82),
    Car("Jeep", "#6B8E23", (1.9, 1.33, 4.0), 1.035, (0.85, 0.42, 1.15, -1.15, 0.42),
        (0.5, 0.37, -2.05), hood=1.04, deck=1.04, nose=0.25, nose_drop=0.06, tail=0.08,
        tail_drop=0.03, cabin=(-1.94, -1.88, 0.3, 0.68), pillars=[-0.7], cabin_width=1.8,
        tumble=0.95, nodes=[spare_wheel]),
    Car("Police", "#F7F7F7", (1.8, 1.08, 4.3), 0.84, (0.8, 0.35, 1.3, -1.3, 0.35),
        (0.45, 0.3, -2.2), hood=0.84, deck=0.86, cabin=(-1.4, -0.9, 0.35, 0.95),
        pillars=[-0.25], cabin_paint="#1B3A8C", extras=[police_doors], nodes=[light_bar]),
    Car("Sport", "#FF1E1E", (1.9, 0.85, 4.2), 0.725, (0.85, 0.35, 1.25, -1.25, 0.35),
        (0.5, 0.3, -2.15), hood=0.7, deck=0.8, nose=0.7, nose_drop=0.1, tail=0.15,
        cabin=(-1.25, -0.45, 0.15, 0.8), tumble=0.78, cabin_width=1.66, extras=[spoiler]),
    Car("Muscle", "#FF7A00", (1.9, 1.03, 4.5), 0.815, (0.85, 0.35, 1.4, -1.4, 0.35),
        (0.5, 0.3, -2.3), hood=0.86, deck=0.86, nose=0.3, nose_drop=0.08,
        cabin=(-1.45, -0.75, 0.1, 0.6), tumble=0.84, extras=[stripes]),
    Car("Limo", "#222831", (1.9, 1.08, 6.0), 0.84, (0.85, 0.35, 1.9, -1.9, 0.35),
        (0.5, 0.3, -3.05), hood=0.84, deck=0.86, cabin=(-2.2, -1.75, 1.25, 1.75),
        pillars=[-0.55, 0.6], cabin_width=1.7),
    Car("Truck", "#2962FF", (2.1, 2.0, 5.6), 1.4, (0.95, 0.45, 1.7, -1.7, 0.45),
        (0.6, 0.4, -2.85), hood=1.08, deck=1.0, nose=0.3, nose_drop=0.08, tail=0.05,
        tail_drop=0.02, cabin=(1.0, 1.06, 2.22, 2.62), roof=2.15, cabin_width=2.0, tumble=0.95,
        cargo=((2.1, 1.4, 3.75), (0, 1.7, -0.92), "#EDEDED")),
]


def main():
    out = mk.out_dir("assets/MainGame/Models/Cars")
    args = sys.argv[sys.argv.index("--") + 2:] if "--" in sys.argv else []
    for car in CARS:
        if not args or car.name in args:
            build(car, out)


main()
