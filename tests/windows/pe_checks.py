"""Checks the Windows plug-in DLL as a Windows loader and a host's scanner
see it: a 64-bit DLL exporting the three VST3 entry points, importing only
Windows' own DLLs, marked for ASLR, high-entropy addresses and NX, with its
version resource and its application manifest."""
import sys
import xml.etree.ElementTree as ElementTree

import pefile

NAME = "Velmor Astrane Zarel Master"
EXPORTS = {"GetPluginFactory", "InitDll", "ExitDll"}
# DLLs every Windows installation has. Anything else (the MinGW runtime,
# zlib, libpng, libjpeg) must be linked in.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
    "msvcrt.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uuid.dll", "version.dll", "winmm.dll", "ws2_32.dll", "wsock32.dll", "wininet.dll", "iphlpapi.dll",
    "dxgi.dll", "d2d1.dll", "dwrite.dll", "d3d11.dll", "dwmapi.dll", "opengl32.dll", "winhttp.dll",
}
VERSION_STRINGS = {
    "CompanyName": "Velmor",
    "FileDescription": NAME,
    "ProductName": NAME,
    "FileVersion": "1.0",
    "ProductVersion": "1.0",
}
RT_MANIFEST = 24
NS = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3"}

failures = []


def check(condition, message):
    print(("ok      " if condition else "FAILED  ") + message)
    if not condition:
        failures.append(message)


pe = pefile.PE(sys.argv[1])

check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"], "x86-64 machine type")
check(pe.is_dll(), "a DLL")
# The Linux release is hardened in cmake/Hardening.cmake; on Windows MinGW's
# linker marks the DLL for the loader's protections by default.
for flag, what in (("DYNAMIC_BASE", "ASLR"), ("HIGH_ENTROPY_VA", "high-entropy addresses"), ("NX_COMPAT", "NX (DEP)")):
    bit = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_" + flag]
    check(pe.OPTIONAL_HEADER.DllCharacteristics & bit == bit, f"{what}: {flag} set")

exports = {e.name.decode() for e in pe.DIRECTORY_ENTRY_EXPORT.symbols if e.name}
export_name = pe.get_string_at_rva(pe.DIRECTORY_ENTRY_EXPORT.struct.Name).decode()
check(exports == EXPORTS, f"exports {sorted(exports)}")
check(export_name == NAME + ".vst3", f"export directory names the library '{export_name}'")

imports = sorted(entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT)
foreign = [dll for dll in imports if dll not in SYSTEM_DLLS]
check(not foreign, f"imports only Windows system DLLs: {', '.join(imports)}" + (f"; not: {foreign}" if foreign else ""))

fixed = pe.VS_FIXEDFILEINFO[0]
file_version = (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF)
product_version = (fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
                   fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF)
check(file_version == (1, 0, 0, 0), f"file version {file_version}")
check(product_version == (1, 0, 0, 0), f"product version {product_version}")

tables = {}
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            tables[table.LangID.decode().upper()] = {k.decode(): v.decode() for k, v in table.entries.items()}
strings = tables.get("040904B0", {})
check(list(tables) == ["040904B0"], f"one string table, US English in Unicode: {list(tables)}")
for key, value in VERSION_STRINGS.items():
    check(strings.get(key) == value, f"{key} '{strings.get(key)}'")

manifests = [(entry_id.id, language.data.struct)
             for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries if entry.id == RT_MANIFEST
             for entry_id in entry.directory.entries
             for language in entry_id.directory.entries]
check([m[0] for m in manifests] == [2], f"one manifest, resource id 2 (a DLL's): {[m[0] for m in manifests]}")
if manifests:
    data = manifests[0][1]
    root = ElementTree.fromstring(pe.get_data(data.OffsetToData, data.Size))
    level = root.find(".//v3:requestedExecutionLevel", NS)
    check(level is not None and level.get("level") == "asInvoker", "runs as invoker")
    check(level is not None and level.get("uiAccess") == "false", "no UI access")
    identities = [(a.get("name"), a.get("version"), a.get("type"))
                  for a in root.findall(".//v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", NS)]
    check(identities == [("Microsoft.Windows.Common-Controls", "6.0.0.0", "win32")],
          f"depends on Common Controls 6.0: {identities}")

sys.exit(1 if failures else 0)
