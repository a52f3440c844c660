#!/usr/bin/env bash
# Builds what a user downloads (scripts/make-deb.sh, scripts/make-zip.sh) and
# checks it as a user's system would see it:
#   1. the Linux .deb: its contents and computed dependencies, the desktop
#      entry, the AppStream metainfo, the savegame MIME type, the icons,
#      lintian; then `cmake --install` into a scratch root, whose programs
#      must run;
#   2. the portable Windows zip: its contents, the guide's line endings, each
#      exe's manifest, and that the exes start under Wine.
# Usage: scripts/package-check.sh   (as root or with sudo; CI=true for -Werror)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/deps.sh python3 file dpkg-dev lintian desktop-file-utils appstream shared-mime-info zip unzip

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

scratch=$(mktemp -d /tmp/zarnok-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== Linux package (.deb)"
deb=$(bash scripts/make-deb.sh)
echo "$deb"
mapfile -t programs < <(cut -d' ' -f1 build-pkg/packaged-programs.txt)

# What the package must hold: each program with its man page, and what lets
# a desktop offer the editor for a savegame.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/contents"
expected=(/usr/share/applications/zarnok-editor.desktop /usr/share/metainfo/zarnok.savegame.editor.metainfo.xml
  /usr/share/mime/packages/zarnok-editor.xml /usr/share/doc/zarnok-editor/copyright
  /usr/share/doc/zarnok-editor/README.md /usr/share/doc/zarnok-editor/zarnok-save.md)
for program in "${programs[@]}"; do
  expected+=("/usr/bin/$program" "/usr/share/man/man1/$program.1.gz")
done
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x$size/apps/zarnok-editor.png")
done
for path in "${expected[@]}"; do
  grep -qx "$path" "$scratch/contents" || fail "$deb lacks $path"
done
echo "  holds ${programs[*]}, their man pages, the guides, the desktop entry, metainfo, MIME type, icons 16..256"

# Dependencies as dpkg-shlibdeps computed them: an empty or hand-made list
# would not name the Qt libraries the editor links.
depends=$(dpkg-deb -f "$deb" Depends)
echo "  Depends: $depends"
for lib in libc6 libqt6widgets6; do
  [[ ", $depends" == *", $lib "* ]] || fail "Depends does not name $lib"
done

pkgroot=$scratch/deb
dpkg-deb -x "$deb" "$pkgroot"
# zarnok-save's man page: a section for each command the program has, and
# examples.
if [[ " ${programs[*]} " == *" zarnok-save "* ]]; then
  sections=$(zcat "$pkgroot/usr/share/man/man1/zarnok-save.1.gz" | sed -n 's/^\.SH "*\([^"]*\)"*$/\1/p')
  mapfile -t commands < <(build-pkg/tools/zarnok-save/zarnok-save --commands)
  [ "${#commands[@]}" -gt 0 ] || fail "zarnok-save --commands lists no command"
  for command in "${commands[@]}"; do
    grep -qx "COMMAND ${command^^}" <<<"$sections" || fail "the man page of zarnok-save has no section for $command"
  done
  grep -qx EXAMPLES <<<"$sections" || fail "the man page of zarnok-save has no EXAMPLES"
  echo "  zarnok-save(1) has a section per command and EXAMPLES"
fi
desktop-file-validate "$pkgroot/usr/share/applications/zarnok-editor.desktop"
grep -qx 'Exec=zarnok-editor %f' "$pkgroot/usr/share/applications/zarnok-editor.desktop" ||
  fail "the desktop entry does not pass the file it opens"
appstreamcli validate --no-net "$pkgroot/usr/share/metainfo/zarnok.savegame.editor.metainfo.xml"

# The MIME type, compiled as the system would: a *.dod file must come out as
# the type the desktop entry says the editor opens.
type=$(sed -n 's/^MimeType=\([^;]*\);.*/\1/p' "$pkgroot/usr/share/applications/zarnok-editor.desktop")
XDG_DATA_DIRS=$pkgroot/usr/share update-mime-database "$pkgroot/usr/share/mime"
grep -qx "[0-9]*:$type:\*\.dod" "$pkgroot/usr/share/mime/globs2" || fail "*.dod is not of type $type"
echo "  *.dod is $type, which the desktop entry opens"

for size in 16 22 24 32 48 64 128 256; do
  icon=$pkgroot/usr/share/icons/hicolor/${size}x$size/apps/zarnok-editor.png
  file -b "$icon" | grep -q "^PNG image data, $size x $size, 8-bit/color RGBA" || fail "$icon: $(file -b "$icon")"
done

echo "-- lintian"
lintian --fail-on error,warning "$deb" 2> >(grep -v "root privileges" >&2) || fail "lintian found errors or warnings in $deb"

echo "-- cmake --install into a scratch root"
installed=$scratch/install
DESTDIR=$installed cmake --install build-pkg --strip >/dev/null
for program in "${programs[@]}"; do
  [ -x "$installed/usr/bin/$program" ] || fail "cmake --install did not install $program"
  if ldd "$installed/usr/bin/$program" | grep "not found"; then fail "$program lacks libraries"; fi
done
if [[ " ${programs[*]} " == *" zarnok-save "* ]]; then
  version=$("$installed/usr/bin/zarnok-save" --version) || fail "zarnok-save --version failed"
  [ -n "$version" ] || fail "zarnok-save --version printed nothing"
  echo "  zarnok-save --version: $version"
else
  echo "  SKIPPED: zarnok-save --version (this tree has no zarnok-save program yet)"
fi

echo "== Windows download (.zip)"
zipfile=$(bash scripts/make-zip.sh)
echo "$zipfile"
mapfile -t winprograms < <(awk '{n = $2; sub(".*/", "", n); print n}' build-win32/packaged-programs.txt)
want=$(printf '%s\n' README.txt "${winprograms[@]}" | sort)
have=$(unzip -Z1 "$zipfile" | sort)
[ "$have" = "$want" ] || fail "the zip holds [$(echo $have)], want [$(echo $want)]"
unzipped=$scratch/zip
unzip -q "$zipfile" -d "$unzipped"
# Every line of the guide ends in CR LF, so that Notepad shows it in lines.
if LC_ALL=C grep -n -v $'\r$' "$unzipped/README.txt"; then fail "README.txt has lines without CR LF"; fi
for exe in "${winprograms[@]}"; do
  kind=$(file -b "$unzipped/$exe")
  [[ "$kind" == "PE32 executable ("*") Intel 80386"* ]] || fail "$exe: $kind"
  # A user's download carries no symbols.
  [[ "$kind" == *"stripped"* ]] || fail "$exe is not stripped: $kind"
done
python3 scripts/check-manifest.py "${winprograms[@]/#/$unzipped/}"
echo "  holds ${winprograms[*]} and README.txt"

echo "-- the Windows programs start under Wine"
if bash scripts/can-run-i386.sh; then
  bits=32
  bash scripts/deps.sh wine wine32:i386 fonts-wine xvfb xauth x11-utils
  rundir=$unzipped
else
  echo "(this kernel cannot run 32-bit programs: starting the 64-bit build of the same programs)"
  bits=64
  bash scripts/deps.sh wine wine64 fonts-wine xvfb xauth x11-utils g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DZARNOK_WERROR=$werror >/dev/null
  mapfile -t targets < <(cut -d' ' -f1 build-win64/packaged-programs.txt)
  cmake --build build-win64 -j "$jobs" --target "${targets[@]}"
  rundir=$scratch/win64
  mkdir -p "$rundir"
  while read -r _ path; do cp "$path" "$rundir/"; done < build-win64/packaged-programs.txt
  python3 scripts/check-manifest.py "$rundir"/*.exe
fi
bash scripts/wine-start.sh "$bits" "$rundir"

echo "== Package checks passed"
