# Fills the program's LibAV folder with symbolic links to the installed
# libraries. Links, never copies: a copied libavutil would load as a second
# instance beside the one libavcodec uses.
set(_libav_names libavcodec.so.59 libavdevice.so.59 libavfilter.so.8 libavformat.so.59
    libavutil.so.57 libswscale.so.6 libswresample.so.4 libc.so.6 libSDL2-2.0.so.0)
foreach(_name ${_libav_names})
  string(MAKE_C_IDENTIFIER ${_name} _var)
  find_library(TESSARO_LIB_${_var} NAMES ${_name}
               PATHS /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib /lib NO_CACHE)
  if(NOT TESSARO_LIB_${_var})
    message(FATAL_ERROR "Installed library ${_name} not found")
  endif()
  file(REMOVE ${TESSARO_BIN_DIR}/LibAV/${_name})
  file(CREATE_LINK ${TESSARO_LIB_${_var}} ${TESSARO_BIN_DIR}/LibAV/${_name} SYMBOLIC)
endforeach()
