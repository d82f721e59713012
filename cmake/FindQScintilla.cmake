# Finds QScintilla built for Qt 6 (Debian's libqscintilla2-qt6-dev ships no CMake package).
#
#   find_package(QScintilla REQUIRED)
#
# Defines the imported target QScintilla::QScintilla and QScintilla_FOUND, QScintilla_VERSION,
# QScintilla_INCLUDE_DIR, QScintilla_LIBRARY. Qt6::Widgets must be found first: the headers live
# beside Qt's own.
include(FindPackageHandleStandardArgs)

if(TARGET Qt6::Widgets)
  get_target_property(_qscintilla_qt_includes Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
endif()

find_path(QScintilla_INCLUDE_DIR Qsci/qsciscintilla.h
  HINTS ${_qscintilla_qt_includes}
  PATH_SUFFIXES qt6)
find_library(QScintilla_LIBRARY NAMES qscintilla2_qt6)

if(QScintilla_INCLUDE_DIR AND EXISTS "${QScintilla_INCLUDE_DIR}/Qsci/qsciglobal.h")
  file(STRINGS "${QScintilla_INCLUDE_DIR}/Qsci/qsciglobal.h" _qscintilla_version_line
    REGEX "#define[ \t]+QSCINTILLA_VERSION_STR")
  string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" QScintilla_VERSION "${_qscintilla_version_line}")
endif()

find_package_handle_standard_args(QScintilla
  REQUIRED_VARS QScintilla_LIBRARY QScintilla_INCLUDE_DIR
  VERSION_VAR QScintilla_VERSION
  REASON_FAILURE_MESSAGE "QScintilla for Qt 6 is missing: on Debian, install libqscintilla2-qt6-dev")

if(QScintilla_FOUND AND NOT TARGET QScintilla::QScintilla)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QScintilla_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QScintilla_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES Qt6::Widgets)
endif()
mark_as_advanced(QScintilla_INCLUDE_DIR QScintilla_LIBRARY)
