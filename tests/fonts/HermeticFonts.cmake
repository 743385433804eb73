# The hermetic test fonts. A test folder that needs fonts includes this file
# and calls xpswm_use_hermetic_fonts(<test executable>) for a GoogleTest
# executable, or xpswm_hermetic_fonts_for_test(<CTest test>) for a test that
# runs a command (the command line on a package, say):
#
#   include(${PROJECT_SOURCE_DIR}/tests/fonts/HermeticFonts.cmake)
#   xpswm_use_hermetic_fonts(my_tests)
#
# The font directory is built at build time in the build tree: fonts copied
# from the Debian packages fonts-dejavu-core, fonts-liberation and
# fonts-noto-core (installed by scripts/setup), and fonts derived from them
# by derive_font. The fontconfig configuration lists that directory alone.
include_guard(GLOBAL)

set(XPSWM_TEST_FONTS_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(XPSWM_TEST_FONTS_BINARY_DIR ${PROJECT_BINARY_DIR}/tests/fonts)
set(XPSWM_TEST_FONT_DIR ${XPSWM_TEST_FONTS_BINARY_DIR}/hermetic)
# fontconfig trusts a cache while the font directory is unchanged, but the
# configuration edits what it scans (the languages of some test faces): a
# cache of its own for each version of the configuration.
file(SHA1 ${XPSWM_TEST_FONTS_SOURCE_DIR}/fonts.conf.in _configuration_hash)
string(SUBSTRING ${_configuration_hash} 0 12 _configuration_hash)
set(XPSWM_TEST_FONT_CACHE_DIR ${XPSWM_TEST_FONTS_BINARY_DIR}/cache-${_configuration_hash})
set(XPSWM_TEST_FONTCONFIG ${XPSWM_TEST_FONTS_BINARY_DIR}/fonts.conf)
set(_members_dir ${XPSWM_TEST_FONTS_BINARY_DIR}/members)
set(_debian /usr/share/fonts/truetype)

# The tool that derives test fonts, over the sfnt library of tests/fonts.
add_executable(derive_font ${XPSWM_TEST_FONTS_SOURCE_DIR}/derive_font.cpp)
target_link_libraries(derive_font PRIVATE sfnt_edit)
xpswm_warnings(derive_font)

set(_outputs)

# Fonts taken as they are.
foreach(source IN ITEMS
    dejavu/DejaVuSans.ttf
    dejavu/DejaVuSans-Bold.ttf
    liberation/LiberationSans-Regular.ttf
    liberation/LiberationSans-Bold.ttf
    liberation/LiberationSans-Italic.ttf
    liberation/LiberationSans-BoldItalic.ttf
    noto/NotoSans-Regular.ttf
    noto/NotoSansArabic-Regular.ttf
    noto/NotoSansHebrew-Regular.ttf
    noto/NotoSansDevanagari-Regular.ttf)
  if(NOT EXISTS ${_debian}/${source})
    message(FATAL_ERROR "Test font ${_debian}/${source} is missing: run scripts/setup")
  endif()
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${XPSWM_TEST_FONT_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${XPSWM_TEST_FONT_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${_debian}/${source} ${XPSWM_TEST_FONT_DIR}/${name}
    DEPENDS ${_debian}/${source}
    COMMENT "Copying test font ${name}")
  list(APPEND _outputs ${XPSWM_TEST_FONT_DIR}/${name})
endforeach()

# _xpswm_derived_font(<output> <source below /usr/share/fonts/truetype> <family> [<fsType>])
function(_xpswm_derived_font output source family)
  if(NOT EXISTS ${_debian}/${source})
    message(FATAL_ERROR "Test font ${_debian}/${source} is missing: run scripts/setup")
  endif()
  set(fs_type)
  if(ARGC GREATER 3)
    set(fs_type --fs-type ${ARGV3})
  endif()
  get_filename_component(directory ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND derive_font font ${_debian}/${source} ${output} --family "${family}" ${fs_type}
    DEPENDS derive_font ${_debian}/${source}
    COMMENT "Deriving test font \"${family}\"")
endfunction()

_xpswm_derived_font(${XPSWM_TEST_FONT_DIR}/xpswm-restricted.ttf dejavu/DejaVuSans.ttf "XPSWM Restricted" 0x0002)
_xpswm_derived_font(${XPSWM_TEST_FONT_DIR}/xpswm-no-subset.ttf liberation/LiberationSans-Regular.ttf
                    "XPSWM No Subset" 0x0100)
_xpswm_derived_font(${XPSWM_TEST_FONT_DIR}/xpswm-regular-only.ttf dejavu/DejaVuSerif.ttf "XPSWM Regular Only")
_xpswm_derived_font(${XPSWM_TEST_FONT_DIR}/xpswm-bold-only.ttf dejavu/DejaVuSerif-Bold.ttf "XPSWM Bold Only")
_xpswm_derived_font(${XPSWM_TEST_FONT_DIR}/xpswm-vertical.ttf dejavu/DejaVuSans.ttf "@XPSWM Vertical")
list(APPEND _outputs
  ${XPSWM_TEST_FONT_DIR}/xpswm-restricted.ttf
  ${XPSWM_TEST_FONT_DIR}/xpswm-no-subset.ttf
  ${XPSWM_TEST_FONT_DIR}/xpswm-regular-only.ttf
  ${XPSWM_TEST_FONT_DIR}/xpswm-bold-only.ttf
  ${XPSWM_TEST_FONT_DIR}/xpswm-vertical.ttf)

# Fonts no Debian font package gives, made with fontTools: two small Han
# faces for two regions (fonts.conf.in gives them their languages), and a
# face of colour bitmaps without outlines.
find_program(XPSWM_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(_font_maker ${XPSWM_TEST_FONTS_SOURCE_DIR}/make_test_fonts.py)
foreach(made IN ITEMS "han|xpswm-han-sc.ttf|XPSWM Han SC" "han|xpswm-han-tc.ttf|XPSWM Han TC"
                      "colour-bitmap|xpswm-colour-bitmap.ttf|XPSWM Colour Bitmap")
  string(REPLACE "|" ";" made "${made}")
  list(GET made 0 kind)
  list(GET made 1 file)
  list(GET made 2 family)
  add_custom_command(OUTPUT ${XPSWM_TEST_FONT_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${XPSWM_TEST_FONT_DIR}
    COMMAND ${XPSWM_SYSTEM_PYTHON} ${_font_maker} ${kind} ${XPSWM_TEST_FONT_DIR}/${file} "${family}"
    DEPENDS ${_font_maker}
    COMMENT "Making test font \"${family}\"")
  list(APPEND _outputs ${XPSWM_TEST_FONT_DIR}/${file})
endforeach()

# The collection's members are made outside the font directory, so that
# fontconfig sees them only inside the collection.
_xpswm_derived_font(${_members_dir}/collection-a.ttf liberation/LiberationSerif-Regular.ttf "XPSWM Collection A")
_xpswm_derived_font(${_members_dir}/collection-b.ttf liberation/LiberationMono-Regular.ttf "XPSWM Collection B")
add_custom_command(OUTPUT ${XPSWM_TEST_FONT_DIR}/xpswm-collection.ttc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${XPSWM_TEST_FONT_DIR}
  COMMAND derive_font collection ${XPSWM_TEST_FONT_DIR}/xpswm-collection.ttc
          ${_members_dir}/collection-a.ttf ${_members_dir}/collection-b.ttf
  DEPENDS derive_font ${_members_dir}/collection-a.ttf ${_members_dir}/collection-b.ttf
  COMMENT "Building the test font collection")
list(APPEND _outputs ${XPSWM_TEST_FONT_DIR}/xpswm-collection.ttc)

configure_file(${XPSWM_TEST_FONTS_SOURCE_DIR}/fonts.conf.in ${XPSWM_TEST_FONTCONFIG} @ONLY)
add_custom_target(test_fonts_data ALL DEPENDS ${_outputs})

xpswm_library(test_fonts ${XPSWM_TEST_FONTS_SOURCE_DIR}/hermetic_fonts.cpp)
target_compile_definitions(test_fonts PRIVATE
  XPSWM_TEST_FONTCONFIG="${XPSWM_TEST_FONTCONFIG}"
  XPSWM_TEST_FONT_DIR="${XPSWM_TEST_FONT_DIR}")
add_dependencies(test_fonts test_fonts_data)

# Makes a test executable run with the hermetic fonts.
function(xpswm_use_hermetic_fonts target)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hermetic_fonts_init.cpp)
  target_link_libraries(${target} PRIVATE test_fonts)
endfunction()

# Makes a CTest test run with the hermetic fonts, through its environment
# (the font set is part of the default build).
function(xpswm_hermetic_fonts_for_test test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "FONTCONFIG_FILE=${PROJECT_BINARY_DIR}/tests/fonts/fonts.conf"
    "XPSWM_ICON_TITLE_FONT=")
endfunction()
