# What the programs ship with beyond their code: the icon in every size, the
# Windows application manifest, and on Linux the install rules (desktop entry,
# icons, AppStream metainfo, savegame MIME type, man pages) and the .deb.
#
# Included from the top-level CMakeLists.txt before the programs are defined,
# so that their CMakeLists can call zarnok_embed_manifest() and
# zarnok_use_icon(); the install rules are deferred to the end of the
# top-level directory, when every program, wherever it is defined, exists.

# ---- The icon: one drawing, every size -------------------------------------
# Drawn by a Python script. The Windows build needs it for the exe's icon; a
# Linux build without python3 (scripts/run.sh does not install it) leaves the
# icons out of its install, and scripts/make-deb.sh installs python3.
find_program(ZARNOK_PYTHON3 python3)
set(ZARNOK_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(ZARNOK_ICON_SIZES 16 22 24 32 48 64 128 256)
set(zarnok_icon_files ${ZARNOK_ICON_DIR}/zarnok.ico)
foreach(size IN LISTS ZARNOK_ICON_SIZES)
  list(APPEND zarnok_icon_files ${ZARNOK_ICON_DIR}/hicolor/${size}x${size}/apps/zarnok-editor.png)
endforeach()
if(ZARNOK_PYTHON3)
  add_custom_command(OUTPUT ${zarnok_icon_files}
    COMMAND ${ZARNOK_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/make_icon.py ${ZARNOK_ICON_DIR}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_icon.py
    COMMENT "Drawing the icon")
  add_custom_target(zarnok_icons DEPENDS ${zarnok_icon_files})
elseif(WIN32)
  message(FATAL_ERROR "python3 is needed to draw the program's icon")
else()
  message(STATUS "python3 not found: the icons are left out of this build")
  add_custom_target(zarnok_icons)
endif()

# zarnok_use_icon(TARGET RCFILE): RCFILE (a source of TARGET) names the icon
# as "zarnok.ico"; it is found in the build, and recompiled when it changes.
function(zarnok_use_icon target rcfile)
  add_dependencies(${target} zarnok_icons)
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${ZARNOK_ICON_DIR}>)
  set_property(SOURCE ${rcfile} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${ZARNOK_ICON_DIR}/zarnok.ico)
endfunction()

# ---- The Windows application manifest ---------------------------------------
# zarnok_embed_manifest(TARGET) gives a Windows program the project's
# manifest (packaging/win32/zarnok.manifest) as resource 1 of type
# RT_MANIFEST. The manifest
#  - runs the program asInvoker. A program without a manifest counts as a
#    legacy one, and Windows then redirects its writes to protected folders
#    (a game under Program Files) into a per-user store: the save would report
#    success while the game's own file stayed as it was. With the manifest the
#    write fails and the program says so.
#  - declares per-monitor (v2) DPI awareness, and system-wide awareness on
#    Windows 10 builds before v2 and on older Windows: the window lays itself
#    out at the display's scale and relays out when moved to a display of
#    another scale, instead of being stretched as a blurry bitmap.
#  - names Windows 7 to 11 as supported, so none of them runs the program
#    in a compatibility mode of an older Windows.
#  - depends on version 6 of the common controls: the themed buttons, edits,
#    tabs and lists of current Windows.
set(ZARNOK_MANIFEST_RC ${PROJECT_SOURCE_DIR}/packaging/win32/manifest.rc)
function(zarnok_embed_manifest target)
  target_sources(${target} PRIVATE ${ZARNOK_MANIFEST_RC})
  target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${PROJECT_SOURCE_DIR}/packaging/win32>)
  set_property(SOURCE ${ZARNOK_MANIFEST_RC} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
               ${PROJECT_SOURCE_DIR}/packaging/win32/zarnok.manifest)
endfunction()

# ---- What is packaged --------------------------------------------------------
# The programs are looked up once the whole project is read: zarnok-save comes
# from its own folder, which may be added after this file.
function(zarnok_package_programs)
  if(WIN32)
    set(programs ZarnokEditor zarnok-save)
  else()
    set(programs zarnok-editor zarnok-save)
  endif()
  set(found "")
  foreach(program IN LISTS programs)
    if(TARGET ${program})
      list(APPEND found ${program})
    endif()
  endforeach()
  # The package scripts read which programs this build packages from here.
  list(TRANSFORM found REPLACE "(.+)" "\\1 $<TARGET_FILE:\\1>\n" OUTPUT_VARIABLE lines)
  string(JOIN "" content ${lines})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaged-programs.txt CONTENT "${content}")
  if(WIN32 OR NOT found)
    return()
  endif()
  install(TARGETS ${found} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  add_custom_target(package-contents DEPENDS ${found} zarnok_linux_files)
  if("zarnok-save" IN_LIST found)
    zarnok_man_from_help(zarnok-save "inspect, compare, check and change savegames")
  endif()
endfunction()
cmake_language(DEFER CALL zarnok_package_programs)

if(WIN32)
  return()
endif()

# ---- Linux: install rules and the .deb --------------------------------------
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(zarnok_package zarnok-editor)
set(zarnok_docdir ${CMAKE_INSTALL_DATADIR}/doc/${zarnok_package})
set(zarnok_pkgsrc ${PROJECT_SOURCE_DIR}/packaging)
set(zarnok_pkgbin ${CMAKE_BINARY_DIR}/packaging)
find_program(ZARNOK_GZIP gzip REQUIRED)

# Man pages and the changelog go in compressed, as Debian's policy has it;
# -n keeps the name and time out, so that two builds give the same bytes.
function(zarnok_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${ZARNOK_GZIP} -n -9 -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

zarnok_gzip(${zarnok_pkgsrc}/zarnok-editor.1 ${zarnok_pkgbin}/zarnok-editor.1.gz)
zarnok_gzip(${zarnok_pkgsrc}/changelog ${zarnok_pkgbin}/changelog.gz)
add_custom_target(zarnok_linux_files ALL
  DEPENDS zarnok_icons ${zarnok_pkgbin}/zarnok-editor.1.gz ${zarnok_pkgbin}/changelog.gz)

# zarnok_man_from_help(TARGET DESCRIPTION): the man page of a command-line
# program with commands, made by help2man from the program's own --help and
# --version, so that it never tells other options than the program has: a
# section for each command the program lists (its --commands) from that
# command's own --help, and EXAMPLES from the examples those end with
# (cmake/ZarnokManCommands.cmake). The test build
# does without help2man; scripts/make-deb.sh installs it.
function(zarnok_man_from_help target description)
  find_program(ZARNOK_HELP2MAN help2man)
  if(NOT ZARNOK_HELP2MAN)
    message(STATUS "help2man not found: no man page for ${target} in this build")
    return()
  endif()
  set(page ${zarnok_pkgbin}/${target}.1.gz)
  set(include ${zarnok_pkgbin}/${target}.h2m)
  add_custom_command(OUTPUT ${include}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${include}
            -P ${PROJECT_SOURCE_DIR}/cmake/ZarnokManCommands.cmake
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/ZarnokManCommands.cmake VERBATIM)
  add_custom_command(OUTPUT ${page}
    COMMAND ${ZARNOK_HELP2MAN} --no-info --no-discard-stderr --name=${description} --include=${include}
            --output=${zarnok_pkgbin}/${target}.1 $<TARGET_FILE:${target}>
    COMMAND ${ZARNOK_GZIP} -n -9 -f ${zarnok_pkgbin}/${target}.1
    DEPENDS ${target} ${include} VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  add_dependencies(package-contents ${target}-man)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

install(FILES ${zarnok_pkgsrc}/zarnok-editor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${zarnok_pkgsrc}/zarnok.savegame.editor.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${zarnok_pkgsrc}/zarnok-editor-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME zarnok-editor.xml)
if(ZARNOK_PYTHON3)
  install(DIRECTORY ${ZARNOK_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()
install(FILES ${zarnok_pkgbin}/zarnok-editor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${zarnok_pkgsrc}/copyright ${zarnok_pkgbin}/changelog.gz DESTINATION ${zarnok_docdir})
# The guide and zarnok-save's reference (its text output and its JSON).
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/zarnok-save.md DESTINATION ${zarnok_docdir})
install(FILES ${zarnok_pkgsrc}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${zarnok_package})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${zarnok_package})
set(CPACK_PACKAGE_VENDOR "The Zarnok Editor team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "savegame editor for the role-playing game Zarnok")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A single-window editor for the party of a Zarnok savegame: the name, stats,"
  "age, skills, spells, voice and portrait of each of its 36 characters, and"
  "the party's gold and food. It saves in place, field by field, and checks"
  "first that the file is still the one it loaded.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${zarnok_package})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are what the programs link against, as dpkg-shlibdeps
# reads them from the binaries: no list to keep up by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# No contact address has been chosen for the project; none is made up (see
# packaging/lintian-overrides).
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Zarnok Editor team")
include(CPack)
