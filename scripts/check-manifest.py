#!/usr/bin/env python3
"""check-manifest.py EXE...: each Windows program carries the project's
application manifest where the loader reads it, as resource 1 of type
RT_MANIFEST, and that manifest runs it asInvoker, declares per-monitor (v2)
DPI awareness with the system-wide kind where v2 is missing, names Windows 7
to 11 as supported, and depends on version 6 of the common controls (and on
nothing else). Reads the exe's resource tree itself; only the standard library."""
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


SMI_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SMI_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
# Windows 7, 8, 8.1, and 10 (which 11 shares).
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}
COMMON_CONTROLS = {"type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
                   "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}


def texts(root, tag):
    """The texts of every `tag` where the loader reads settings: in
    application/windowsSettings of the asm.v3 namespace."""
    return [(e.text or "").strip()
            for app in root.findall(ASM_V3 + "application")
            for settings in app.findall(ASM_V3 + "windowsSettings")
            for e in settings.findall(tag)]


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
    # Per-monitor (v2) where the system has it, system-wide awareness before.
    awareness = [[a.strip() for a in t.split(",")] for t in texts(root, SMI_2016 + "dpiAwareness")]
    if awareness != [["PerMonitorV2", "System"]]:
        return f"dpiAwareness {awareness}, want PerMonitorV2, System"
    if [t.lower() for t in texts(root, SMI_2005 + "dpiAware")] != ["true"]:
        return f"dpiAware {texts(root, SMI_2005 + 'dpiAware')}, want true"
    supported = {e.get("Id", "").lower() for e in root.iter(COMPAT + "supportedOS")}
    if supported != SUPPORTED_OS:
        return f"supportedOS {sorted(supported)}, want Windows 7 to 11"
    controls = [e.attrib for e in root.iter(ASM_V1 + "assemblyIdentity")
                if e.get("name") == COMMON_CONTROLS["name"]]
    if controls != [COMMON_CONTROLS]:
        return f"common controls dependency {controls}, want version 6.0.0.0"
    deps = [e for d in root.iter(ASM_V1 + "dependency") for e in d.iter(ASM_V1 + "assemblyIdentity")]
    if len(deps) != 1:
        return f"{len(deps)} dependent assemblies, want the common controls only"
    return None


def main():
    failed = False
    for path in sys.argv[1:]:
        problem = check(path)
        print(f"{path}: {problem or 'manifest asInvoker, per-monitor v2 DPI aware (System before), Windows 7 to 11, common controls 6'}")
        failed |= problem is not None
    sys.exit(1 if failed or len(sys.argv) < 2 else 0)


if __name__ == "__main__":
    main()
