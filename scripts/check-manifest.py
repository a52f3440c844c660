#!/usr/bin/env python3
"""check-manifest.py EXE...: each Windows program carries the project's
application manifest where the loader reads it, as resource 1 of type
RT_MANIFEST, and that manifest runs it asInvoker, claims no DPI awareness and
asks for no other version of the common controls (which would change their
look). Reads the exe's resource tree itself; only the standard library."""
import struct
import sys
import xml.etree.ElementTree as ET

RT_MANIFEST = 24
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"


def resources(data):
    """{type id: {name id: bytes}} from the PE's resource directory (the
    first language of each name)."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not rsrc_size:
        return {}

    def offset(rva):
        table = optional + optional_size
        for i in range(sections):
            vsize, vaddr, rawsize, rawptr = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if vaddr <= rva < vaddr + max(vsize, rawsize):
                return rva - vaddr + rawptr
        raise ValueError(f"RVA {rva:#x} is in no section")

    base = offset(rsrc_rva)

    def entries(at):
        named, ids = struct.unpack_from("<HH", data, base + at + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
            yield (None if name & 0x80000000 else name), target

    tree = {}
    for type_id, type_dir in entries(0):
        for name_id, name_dir in entries(type_dir & 0x7FFFFFFF):
            _, leaf = next(entries(name_dir & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, base + leaf)
            tree.setdefault(type_id, {})[name_id] = data[offset(rva):offset(rva) + size]
    return tree


def check(path):
    manifests = resources(open(path, "rb").read()).get(RT_MANIFEST, {})
    if list(manifests) != [1]:
        return f"RT_MANIFEST resources {list(manifests)}, want exactly [1]"
    root = ET.fromstring(manifests[1])
    if root.tag != ASM_V1 + "assembly":
        return f"root element {root.tag}"
    levels = [e.get("level") for e in root.iter(ASM_V3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        return f"requestedExecutionLevel {levels}, want asInvoker"
    for e in root.iter():
        local = e.tag.rsplit("}", 1)[-1]
        if local in ("dpiAware", "dpiAwareness"):
            return f"claims DPI awareness ({local})"
        if local == "assemblyIdentity" and e.get("name") == "Microsoft.Windows.Common-Controls":
            return "depends on another version of the common controls"
    return None


def main():
    failed = False
    for path in sys.argv[1:]:
        problem = check(path)
        print(f"{path}: {problem or 'manifest asInvoker, DPI-unaware, classic controls'}")
        failed |= problem is not None
    sys.exit(1 if failed or len(sys.argv) < 2 else 0)


if __name__ == "__main__":
    main()
