# FFmpeg's libraries, found with pkg-config (Debian: libavcodec-dev, libavutil-dev,
# libswscale-dev, libswresample-dev; libavformat-dev for the tests).
#   qz::ffmpeg    decoding, scaling and resampling: only the media module (platform/media), which
#                 the models load on first use, links it (and tests that compare with FFmpeg)
#   qz::avformat  reading container files: the media module (the coprocessor's files), tests,
#                 tools and the benchmarks' peers
pkg_check_modules(QZ_LIBAV REQUIRED IMPORTED_TARGET libavcodec libavutil libswscale libswresample)
add_library(qz_ffmpeg INTERFACE)
target_link_libraries(qz_ffmpeg INTERFACE PkgConfig::QZ_LIBAV)
add_library(qz::ffmpeg ALIAS qz_ffmpeg)

pkg_check_modules(QZ_LIBAVFORMAT IMPORTED_TARGET libavformat)
add_library(qz_avformat INTERFACE)
if(QZ_LIBAVFORMAT_FOUND)
  target_link_libraries(qz_avformat INTERFACE PkgConfig::QZ_LIBAVFORMAT qz_ffmpeg)
else()
  message(WARNING "libavformat not found (package libavformat-dev): tests that read container files are left out")
endif()
add_library(qz::avformat ALIAS qz_avformat)
