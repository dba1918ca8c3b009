"""Helpers for building low-poly game models in Blender from Python and exporting them as
binary glTF. Run inside Blender (bpy is Blender's own module).

Coordinates passed to these helpers are the game's: metres, Y up, +Z forward, +X right.
The glTF exporter turns Blender's Z-up space into glTF's Y-up one and the game mirrors
glTF's X, so a game point (x, y, z) is the Blender point (-x, -z, y).

Colours are the values the game's shader multiplies with, the same as "#RRGGBB" colours in
templates. Every part of a model carries its colour as a vertex colour, so a model built of
many parts of many colours is one mesh with one material: one draw call in the game.
"""
import json
import math
import os
import struct
import sys

import bmesh
import bpy
from mathutils import Matrix, Vector


def reset_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def to_blender(p):
    x, y, z = p
    return Vector((-x, -z, y))


def hex_color(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


class Builder:
    """Collects coloured parts, one Blender object each; `finish` joins them into one."""

    def __init__(self, name):
        self.name = name
        self.parts = []

    def _add(self, make, color, matrix, smooth=False, bevel=0.0, bevel_segments=1):
        part = bmesh.new()
        make(part)
        if bevel > 0:
            bmesh.ops.bevel(part, geom=list(part.edges), offset=bevel, segments=bevel_segments,
                            affect="EDGES", profile=0.5, clamp_overlap=True)
        bmesh.ops.transform(part, matrix=matrix, verts=part.verts)
        mesh = bpy.data.meshes.new("%s.%d" % (self.name, len(self.parts)))
        part.to_mesh(mesh)
        part.free()
        for poly in mesh.polygons:
            poly.use_smooth = smooth
        # One colour per vertex (parts share no vertices): the exporter writes point colours
        # as they are, where it mismatches corner colours between parts of a joined mesh.
        rgb = hex_color(color) + (1.0,)
        layer = mesh.color_attributes.new(name="Col", type="FLOAT_COLOR", domain="POINT")
        for point in layer.data:
            point.color = rgb
        obj = bpy.data.objects.new(mesh.name, mesh)
        bpy.context.scene.collection.objects.link(obj)
        self.parts.append(obj)

    @staticmethod
    def _place(size, at, rot_y=0.0, rot_x=0.0, rot_z=0.0):
        # Scale to `size` (game x, y, z extents), turn (degrees about the game's axes; yaw
        # about +Y), then move to `at` (game position of the part's centre).
        sx, sy, sz = size
        scale = Matrix.Diagonal((sx, sz, sy, 1.0))
        rot = (Matrix.Rotation(math.radians(-rot_y), 4, "Z") @
               Matrix.Rotation(math.radians(-rot_x), 4, "X") @
               Matrix.Rotation(math.radians(-rot_z), 4, "Y"))
        return Matrix.Translation(to_blender(at)) @ rot @ scale

    def box(self, size, at, color, bevel=0.0, rot_y=0.0, rot_x=0.0, rot_z=0.0):
        """A box of `size` (x, y, z) centred at `at`; `bevel` in metres rounds its edges."""
        sizing = Matrix.Diagonal((size[0], size[2], size[1], 1.0))

        def make(bm):
            bmesh.ops.create_cube(bm, size=1.0)
            bmesh.ops.transform(bm, matrix=sizing, verts=bm.verts)

        self._add(make, color, self._place((1, 1, 1), at, rot_y, rot_x, rot_z), bevel=bevel)

    def cylinder(self, radius, height, at, color, segments=16, radius_top=None, smooth=True,
                 bevel=0.0, rot_x=0.0, rot_z=0.0, rot_y=0.0):
        """An upright cylinder (or cone frustum with `radius_top`) whose base centre is `at`."""
        top = radius if radius_top is None else radius_top

        def make(bm):
            bmesh.ops.create_cone(bm, cap_ends=True, cap_tris=False, segments=segments,
                                  radius1=radius, radius2=top, depth=height)
            bmesh.ops.translate(bm, vec=Vector((0, 0, height / 2)), verts=bm.verts)

        self._add(make, color, self._place((1, 1, 1), at, rot_y, rot_x, rot_z), smooth=smooth,
                  bevel=bevel)

    def sphere(self, radius, at, color, segments=10, rings=6, squash=1.0, smooth=False):
        """A low-poly sphere centred at `at`, its height scaled by `squash`."""

        def make(bm):
            bmesh.ops.create_uvsphere(bm, u_segments=segments, v_segments=rings, radius=radius)

        self._add(make, color, self._place((1, squash, 1), at), smooth=smooth)

    def ico(self, radius, at, color, subdivisions=1, squash=1.0, smooth=False):
        """An icosphere: the faceted crown of a tree, a bush."""

        def make(bm):
            bmesh.ops.create_icosphere(bm, subdivisions=subdivisions, radius=radius)

        self._add(make, color, self._place((1, squash, 1), at), smooth=smooth)

    def prism(self, profile, length, at, color, rot_y=0.0):
        """An extruded outline: `profile` is (z, y) points (game axes) of a cross-section
        swept `length` metres along game X, centred at `at`."""

        def make(bm):
            half = length / 2
            left = [bm.verts.new(to_blender((-half, y, z))) for z, y in profile]
            right = [bm.verts.new(to_blender((half, y, z))) for z, y in profile]
            n = len(profile)
            for i in range(n):
                j = (i + 1) % n
                bm.faces.new((left[i], left[j], right[j], right[i]))
            bm.faces.new(list(reversed(left)))
            bm.faces.new(right)
            bmesh.ops.recalc_face_normals(bm, faces=bm.faces)

        self._add(make, color, self._place((1, 1, 1), at, rot_y))

    def finish(self):
        bpy.ops.object.select_all(action="DESELECT")
        for o in self.parts:
            o.select_set(True)
        obj = self.parts[0]
        bpy.context.view_layer.objects.active = obj
        if len(self.parts) > 1:
            bpy.ops.object.join()
        obj.name = self.name
        mesh = obj.data
        mesh.name = self.name
        mesh.use_auto_smooth = True
        mesh.auto_smooth_angle = math.radians(40)
        material = bpy.data.materials.get("VertexColour") or bpy.data.materials.new("VertexColour")
        material.diffuse_color = (1, 1, 1, 1)
        material.roughness = 1.0
        mesh.materials.clear()
        mesh.materials.append(material)
        for poly in mesh.polygons:
            poly.material_index = 0
        return obj


def export_glb(objects, path):
    """Writes `objects` (and nothing else of the scene) to the binary glTF `path`."""
    bpy.ops.object.select_all(action="DESELECT")
    for o in objects:
        o.select_set(True)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", use_selection=True,
                              export_yup=True, export_apply=True, export_colors=True,
                              export_normals=True, export_texcoords=False,
                              export_materials="EXPORT", export_cameras=False,
                              export_lights=False, export_animations=False)


# Shells: the cars' helpers -------------------------------------------------------------------
# Objects with their own materials (glass that blends, lamps that glow), solids from side
# profiles, bevel and boolean modifiers applied, per-face vertex colours, the export of a
# whole scene. Points are game points; `rgba` is `hex_color` with alpha.

def rgba(h, alpha=1.0):
    return hex_color(h) + (alpha,)


def out_dir(default):
    """The folder named after `--` on Blender's command line, or `default`."""
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    path = args[0] if args else default
    os.makedirs(path, exist_ok=True)
    return path


def material(name, color=(1, 1, 1, 1), emission=None, alpha=None, roughness=0.5, metallic=0.0):
    """A principled material: base colour, optional emission (rgb) and blend alpha.

    The exporter maps these onto glTF's base colour factor, emissive factor and alpha mode
    BLEND, which the engine reads as "Lit" with "_EmissionColor" or "Unlit/Transparent".
    """
    if name in bpy.data.materials:  # one look per name within a model
        return bpy.data.materials[name]
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    rgba = list(color)
    if alpha is not None:
        rgba[3] = alpha
        m.blend_method = "BLEND"
        bsdf.inputs["Alpha"].default_value = alpha
    bsdf.inputs["Base Color"].default_value = rgba
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Metallic"].default_value = metallic
    if emission:
        bsdf.inputs["Emission"].default_value = (emission[0], emission[1], emission[2], 1)
        bsdf.inputs["Emission Strength"].default_value = 1.0
    return m


def mesh_object(name, bm, parent=None, location=(0, 0, 0), mat=None):
    """An object from a bmesh whose points are already in Blender's frame, placed at the
    game point `location` below `parent`."""
    me = bpy.data.meshes.new(name)
    bm.to_mesh(me)
    bm.free()
    obj = bpy.data.objects.new(name, me)
    bpy.context.scene.collection.objects.link(obj)
    if mat is not None:
        me.materials.append(mat)
    obj.parent = parent
    obj.location = to_blender(location)
    return obj


def empty(name, parent=None, location=(0, 0, 0)):
    obj = bpy.data.objects.new(name, None)
    bpy.context.scene.collection.objects.link(obj)
    obj.parent = parent
    obj.location = to_blender(location)
    return obj


def instance(name, source, parent=None, location=(0, 0, 0)):
    """A second object drawing `source`'s mesh (exported once, used by both nodes)."""
    obj = bpy.data.objects.new(name, source.data)
    bpy.context.scene.collection.objects.link(obj)
    obj.parent = parent
    obj.location = to_blender(location)
    return obj


def box_bm(size, center=(0, 0, 0)):
    """A bmesh box of game size (x, y, z) around a game centre."""
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    sx, sy, sz = size
    for v in bm.verts:
        g = Vector((-v.co.x * sx, v.co.z * sy, -v.co.y * sz))  # unit cube corners in game axes
        v.co = to_blender((g.x + center[0], g.y + center[1], g.z + center[2]))
    return bm


def profile_bm(profile, width, top_scale=1.0, x=0.0):
    """A solid from a side profile: game (z, y) points, convex, extruded across `width`
    around game x = `x`. Points above the profile's lowest y narrow towards `top_scale` of
    the width at its highest y (a cabin's tumblehome)."""
    bm = bmesh.new()
    ys = [p[1] for p in profile]
    lo, hi = min(ys), max(ys)
    left, right = [], []
    for z, y in profile:
        t = (y - lo) / (hi - lo) if hi > lo else 0.0
        half = 0.5 * width * (1.0 + (top_scale - 1.0) * t)
        left.append(bm.verts.new(to_blender((x - half, y, z))))
        right.append(bm.verts.new(to_blender((x + half, y, z))))
    bm.faces.new(left)
    bm.faces.new(list(reversed(right)))
    n = len(profile)
    for i in range(n):
        j = (i + 1) % n
        bm.faces.new((left[i], left[j], right[j], right[i]))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return bm


def cylinder_bm(radius, depth, segments, axis="x", center=(0, 0, 0)):
    """A closed cylinder along a game axis."""
    bm = bmesh.new()
    bmesh.ops.create_cone(bm, cap_ends=True, cap_tris=False, segments=segments,
                          radius1=radius, radius2=radius, depth=depth)
    # create_cone runs along Blender's Z (the game's Y); turn it onto the wanted axis.
    for v in bm.verts:
        a, b, c = v.co.x, v.co.y, v.co.z  # c along the axis
        if axis == "x":
            g = (c, a, b)
        elif axis == "z":
            g = (a, b, c)
        else:
            g = (a, c, b)
        v.co = to_blender((g[0] + center[0], g[1] + center[1], g[2] + center[2]))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return bm


def bevel(obj, width, segments=3, angle=30.0):
    """Rounds the object's sharp edges (those whose faces meet at more than `angle`)."""
    mod = obj.modifiers.new("Bevel", "BEVEL")
    mod.width = width
    mod.segments = segments
    mod.limit_method = "ANGLE"
    mod.angle_limit = math.radians(angle)
    mod.harden_normals = False
    apply_modifiers(obj)


def cut(obj, cutter_bm):
    """Cuts a solid (a bmesh in Blender's frame) out of the object."""
    cutter = mesh_object("Cutter", cutter_bm)
    cutter.location = obj.location
    mod = obj.modifiers.new("Cut", "BOOLEAN")
    mod.operation = "DIFFERENCE"
    mod.solver = "EXACT"
    mod.object = cutter
    apply_modifiers(obj)
    bpy.data.objects.remove(cutter, do_unlink=True)


def apply_modifiers(obj):
    bpy.context.view_layer.update()
    depsgraph = bpy.context.evaluated_depsgraph_get()
    evaluated = obj.evaluated_get(depsgraph)
    me = bpy.data.meshes.new_from_object(evaluated)
    old = obj.data
    obj.modifiers.clear()
    obj.data = me
    me.name = old.name
    if old.users == 0:
        bpy.data.meshes.remove(old)


def join(objects, name):
    """Joins mesh objects into the first one (their vertex colours and materials kept)."""
    bpy.ops.object.select_all(action="DESELECT")
    for o in objects:
        o.select_set(True)
    bpy.context.view_layer.objects.active = objects[0]
    bpy.ops.object.join()
    objects[0].name = name
    objects[0].data.name = name
    return objects[0]


def paint(obj, color_of):
    """Vertex colours per face: `color_of(center, normal)` gets the face's centre and normal
    in the game frame (relative to the object) and returns an RGBA tuple.

    The colours are stored per vertex (Blender 3.4's exporter reads per-corner colours by
    vertex index, so those come out wrong); edges between faces of different colours are
    split first, so each face keeps its own colour with a clean edge.
    """
    me = obj.data
    bm = bmesh.new()
    bm.from_mesh(me)
    colour = {}
    for f in bm.faces:
        c, n = f.calc_center_median(), f.normal
        colour[f] = tuple(color_of(Vector((-c.x, c.z, -c.y)), Vector((-n.x, n.z, -n.y))))
    seams = [e for e in bm.edges
             if len({colour[f] for f in e.link_faces}) > 1]
    if seams:
        bmesh.ops.split_edges(bm, edges=seams)
    layer = bm.verts.layers.float_color.get("Col") or bm.verts.layers.float_color.new("Col")
    for f in bm.faces:
        for v in f.verts:
            v[layer] = colour[f]
    bm.to_mesh(me)
    bm.free()
    me.color_attributes.active_color = me.color_attributes["Col"]


def paint_points(obj, color_of):
    """Vertex colours from the game-frame point of each vertex (gradients)."""
    me = obj.data
    attr = me.color_attributes.get("Col") or me.color_attributes.new("Col", "FLOAT_COLOR",
                                                                      "POINT")
    me.color_attributes.active_color = attr
    for v in me.vertices:
        c = v.co
        attr.data[v.index].color = color_of(Vector((-c.x, c.z, -c.y)))


def fill(obj, rgba):
    paint(obj, lambda c, n: rgba)


def smooth(obj, angle=40.0):
    """Smooth shading, with edges sharper than `angle` kept hard."""
    me = obj.data
    for p in me.polygons:
        p.use_smooth = True
    me.use_auto_smooth = True
    me.auto_smooth_angle = math.radians(angle)


def flat(obj):
    for p in obj.data.polygons:
        p.use_smooth = False


def export_scene_glb(path):
    """Writes every object of the scene (empties included: the nodes the game looks up) as
    binary glTF with byte vertex colours."""
    export_glb(list(bpy.context.scene.objects), path)
    pack_colors(path)
    print("wrote %s (%d bytes)" % (path, os.path.getsize(path)))


def pack_colors(path):
    """Rewrites the file's float vertex colours as normalized bytes (a quarter of the size;
    the game reads both). Every buffer view is kept in order, 4-byte aligned."""
    with open(path, "rb") as f:
        data = f.read()
    json_len = struct.unpack_from("<I", data, 12)[0]
    doc = json.loads(data[20:20 + json_len])
    bin_start = 20 + json_len + 8
    blob = data[bin_start:bin_start + struct.unpack_from("<I", data, 20 + json_len)[0]]
    users = {}
    for a in doc["accessors"]:
        users[a.get("bufferView")] = users.get(a.get("bufferView"), 0) + 1
    colours = {}
    for mesh in doc["meshes"]:
        for prim in mesh["primitives"]:
            i = prim["attributes"].get("COLOR_0")
            if i is None:
                continue
            a = doc["accessors"][i]
            view = a.get("bufferView")
            if a["componentType"] != 5126 or users.get(view) != 1 or a["type"] not in ("VEC3", "VEC4"):
                continue
            colours[view] = a
    out = bytearray()
    for index, view in enumerate(doc["bufferViews"]):
        chunk = blob[view.get("byteOffset", 0):view.get("byteOffset", 0) + view["byteLength"]]
        if index in colours:
            a = colours[index]
            n = 4 if a["type"] == "VEC4" else 3
            start = a.get("byteOffset", 0)
            values = struct.unpack_from("<%df" % (n * a["count"]), chunk, start)
            packed = bytearray()
            for k in range(a["count"]):
                rgba = [values[k * n + c] for c in range(n)] + ([] if n == 4 else [1.0])
                packed += bytes(max(0, min(255, int(round(v * 255)))) for v in rgba)
            chunk = bytes(packed)
            a.update(componentType=5121, normalized=True, type="VEC4", byteOffset=0)
            view.pop("byteStride", None)
        while len(out) % 4:
            out.append(0)
        view["byteOffset"] = len(out)
        view["byteLength"] = len(chunk)
        out += chunk
    while len(out) % 4:
        out.append(0)
    doc["buffers"][0]["byteLength"] = len(out)
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    total = 12 + 8 + len(text) + 8 + len(out)
    with open(path, "wb") as f:
        f.write(struct.pack("<III", 0x46546C67, 2, total))
        f.write(struct.pack("<I4s", len(text), b"JSON") + text)
        f.write(struct.pack("<I4s", len(out), b"BIN\0") + bytes(out))
