# FFmpeg's libraries, found with pkg-config (Debian: libavcodec-dev, libavutil-dev,
# libswscale-dev, libswresample-dev; libavformat-dev for the tests).
#   qz::ffmpeg    decoding, scaling and resampling: the video and audio decoder models, the
#                 capture and the encoder link this one target
#   qz::avformat  reading container files: tests, tools and the benchmarks' peers only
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
