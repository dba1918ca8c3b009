"""Helpers for building low-poly game models in Blender from Python and exporting them as
binary glTF. Run inside Blender (bpy is Blender's own module).

Coordinates passed to these helpers are the game's: metres, Y up, +Z forward, +X right.
The glTF exporter turns Blender's Z-up space into glTF's Y-up one and the game mirrors
glTF's X, so a game point (x, y, z) is the Blender point (-x, -z, y).

Colours are the values the game's shader multiplies with, the same as "#RRGGBB" colours in
templates. Every part of a model carries its colour as a vertex colour, so a model built of
many parts of many colours is one mesh with one material: one draw call in the game.
"""
import math
import os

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
