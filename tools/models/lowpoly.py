"""Shared helpers for the game's low-poly models, built headless in Blender 3.4.

Every script in this folder builds its models in the game's own frame and exports binary
glTF. The game's frame is metres, +Y up, +Z forward, +X right (left-handed); Blender is
right-handed with +Z up and models face -Y. `bl()` turns a game point into Blender's, so
that after Blender's glTF export (+Y up) and the engine's X mirror a model stands in the
game exactly as written here.

Colours are vertex colours on one shared white material per look ("Paint", "Glass", ...),
so a whole body is one mesh and one draw call, and a dent moves every part of it together.
Colour values are the ones the game's shaders receive (the engine does no gamma): the
exporter writes vertex colours and base colours unchanged.
"""
import math
import os
import sys

import bmesh
import bpy
from mathutils import Vector


# Frames -------------------------------------------------------------------------------------

def bl(p):
    """A game-frame point (x right, y up, z forward) in Blender's frame."""
    return Vector((-p[0], -p[2], p[1]))


def hex_color(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255.0, int(text[2:4], 16) / 255.0, int(text[4:6], 16) / 255.0,
            alpha)


def out_dir(default):
    """The folder named after `--` on Blender's command line, or `default`."""
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    path = args[0] if args else default
    os.makedirs(path, exist_ok=True)
    return path


def reset_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)


# Materials ----------------------------------------------------------------------------------

_materials = {}


def material(name, color=(1, 1, 1, 1), emission=None, alpha=None, roughness=0.5, metallic=0.0):
    """A principled material: base colour, optional emission (rgb) and blend alpha.

    The exporter maps these onto glTF's base colour factor, emissive factor and alpha mode
    BLEND, which the engine reads as "Lit" with "_EmissionColor" or "Unlit/Transparent".
    """
    key = (name, tuple(color), tuple(emission or ()), alpha, roughness, metallic)
    if key in _materials:
        return _materials[key]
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
    _materials[key] = m
    return m


# Meshes -------------------------------------------------------------------------------------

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
    obj.location = bl(location)
    return obj


def empty(name, parent=None, location=(0, 0, 0)):
    obj = bpy.data.objects.new(name, None)
    bpy.context.scene.collection.objects.link(obj)
    obj.parent = parent
    obj.location = bl(location)
    return obj


def instance(name, source, parent=None, location=(0, 0, 0)):
    """A second object drawing `source`'s mesh (exported once, used by both nodes)."""
    obj = bpy.data.objects.new(name, source.data)
    bpy.context.scene.collection.objects.link(obj)
    obj.parent = parent
    obj.location = bl(location)
    return obj


def box_bm(size, center=(0, 0, 0)):
    """A bmesh box of game size (x, y, z) around a game centre."""
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    sx, sy, sz = size
    for v in bm.verts:
        g = Vector((-v.co.x * sx, v.co.z * sy, -v.co.y * sz))  # unit cube corners in game axes
        v.co = bl((g.x + center[0], g.y + center[1], g.z + center[2]))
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
        left.append(bm.verts.new(bl((x - half, y, z))))
        right.append(bm.verts.new(bl((x + half, y, z))))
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
        v.co = bl((g[0] + center[0], g[1] + center[1], g[2] + center[2]))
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


# Export -------------------------------------------------------------------------------------

def export_glb(path):
    """Writes the whole scene as binary glTF: positions, normals, vertex colours, materials;
    no texture coordinates (the models use none), cameras, lights or animation."""
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_texcoords=False, export_normals=True,
        export_colors=True, export_materials="EXPORT", export_cameras=False,
        export_lights=False, export_animations=False, export_extras=False, export_yup=True,
        export_apply=True, use_selection=False)
    print("wrote %s (%d bytes)" % (path, os.path.getsize(path)))
