#!/usr/bin/env python3
"""Writes the glTF reader's fuzz seeds into the folder it is given (the fuzz build passes
build-fuzz/fuzz/seeds/gltf/): small models made here, covering binary and JSON files, every accessor format the reader takes, and node matrices and trees."""
import base64
import json
import os
import struct
import sys

FLOAT, UBYTE, USHORT, UINT = 5126, 5121, 5123, 5125


class Writer:
    def __init__(self):
        self.gltf = {"asset": {"version": "2.0"}}
        self.bin = bytearray()

    def push(self, key, value):
        self.gltf.setdefault(key, []).append(value)
        return len(self.gltf[key]) - 1

    def accessor(self, fmt, values, component, kind, per):
        while len(self.bin) % 4:
            self.bin.append(0)
        offset = len(self.bin)
        self.bin += struct.pack("<" + fmt * len(values), *values)
        view = self.push("bufferViews", {"buffer": 0, "byteOffset": offset, "byteLength": len(self.bin) - offset})
        acc = {"bufferView": view, "componentType": component, "count": len(values) // per, "type": kind}
        if component != FLOAT and kind != "SCALAR":
            acc["normalized"] = True
        return self.push("accessors", acc)

    def padded(self):
        return bytes(self.bin) + b"\0" * (-len(self.bin) % 4)

    def json(self, uri=None):
        j = dict(self.gltf)
        j["buffers"] = [{"byteLength": len(self.padded())}]
        if uri:
            j["buffers"][0]["uri"] = uri
        return json.dumps(j, separators=(",", ":")).encode()

    def glb(self):
        js = self.json()
        js += b" " * (-len(js) % 4)
        b = self.padded()
        total = 12 + 8 + len(js) + 8 + len(b)
        return (b"glTF" + struct.pack("<II", 2, total) + struct.pack("<II", len(js), 0x4E4F534A) + js +
                struct.pack("<II", len(b), 0x004E4942) + b)


def triangle(color_fmt, color_component, colors, index_fmt, index_component):
    w = Writer()
    pos = w.accessor("f", [0, 0, 0, 1, 0, 0, 0, 1, 0], FLOAT, "VEC3", 3)
    nor = w.accessor("f", [0, 0, 1] * 3, FLOAT, "VEC3", 3)
    col = w.accessor(color_fmt, colors, color_component, "VEC4" if len(colors) == 12 else "VEC3", len(colors) // 3)
    uv = w.accessor("f", [0, 0, 1, 0, 0, 1], FLOAT, "VEC2", 2)
    idx = w.accessor(index_fmt, [0, 1, 2], index_component, "SCALAR", 1)
    w.push("materials", {"name": "Bone", "pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.7, 0.6, 1]}})
    w.push("meshes", {"name": "Tri", "primitives": [
        {"attributes": {"POSITION": pos, "NORMAL": nor, "COLOR_0": col, "TEXCOORD_0": uv}, "indices": idx, "material": 0},
        {"attributes": {"POSITION": pos}}]})
    s = 0.5 ** 0.5
    w.push("nodes", {"name": "Head", "translation": [0, 0.1, 0], "children": [1, 2]})
    w.push("nodes", {"name": "Skull", "rotation": [0, s, 0, s], "scale": [1, 2, 1], "mesh": 0})
    w.push("nodes", {"name": "Frame", "matrix": [0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0.01, 0.02, 0.03, 1]})
    w.gltf["scenes"] = [{"nodes": [0]}]
    w.gltf["scene"] = 0
    return w


def main(out):
    os.makedirs(out, exist_ok=True)
    seeds = {
        "triangle_ubyte_colors.glb": triangle("B", UBYTE, [255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128], "H", USHORT).glb(),
        "triangle_ushort_colors.glb": triangle("H", USHORT, [65535, 0, 0, 0, 65535, 0, 0, 0, 65535], "B", UBYTE).glb(),
        "triangle_float_colors.glb": triangle("f", FLOAT, [1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0.5], "I", UINT).glb(),
    }
    w = triangle("f", FLOAT, [1, 0, 0, 0, 1, 0, 0, 0, 1], "H", USHORT)
    seeds["triangle_embedded.gltf"] = w.json("data:application/octet-stream;base64," + base64.b64encode(w.padded()).decode())
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_gltf_seeds.py OUTPUT_FOLDER")
    main(sys.argv[1])
