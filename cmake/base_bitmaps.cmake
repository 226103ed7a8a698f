# Makes the test-pattern check's base bitmaps as a factory would: demo_qz runs the check's base
# mode (dump flag 1) on a scratch device with the default board, and the four base files it
# writes are kept in OUT_DIR.
#   -DDEMO_QZ=<demo_qz> -DBOARD=<board.json> -DWORK_DIR=<scratch> -DOUT_DIR=<dir> [-DEMULATOR=<list>]
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/root/tvconfig ${WORK_DIR}/state ${OUT_DIR})
file(COPY ${BOARD} DESTINATION ${WORK_DIR})
# Under a name without "demo_qz" the console reads one command per line.
file(CREATE_LINK ${DEMO_QZ} ${WORK_DIR}/qzcon SYMBOLIC)
file(WRITE ${WORK_DIR}/base.txt
  "QZ_DISPLAY_InstallEnv 0 0 vop 0 0 1920 1080\n"
  "QZ_DISPLAY_VerifyWinTestPattern main main 1\n"
  "QZ_DISPLAY_UninstallEnv 0 0\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QZ_SIM=${WORK_DIR} --unset=QZ_SIM_TRACE ${EMULATOR} ${WORK_DIR}/qzcon
  INPUT_FILE ${WORK_DIR}/base.txt
  OUTPUT_FILE ${WORK_DIR}/base.log
  ERROR_FILE ${WORK_DIR}/base.log
  RESULT_VARIABLE rc
  TIMEOUT 300)
file(READ ${WORK_DIR}/base.log log)
if(NOT rc EQUAL 0 OR NOT log MATCHES "\\[QZ_DEMO_DISPLAY_VerifyWinTestPattern\\]auto test pass")
  message(FATAL_ERROR "the base-image run failed (${rc}); see ${WORK_DIR}/base.log")
endif()
foreach(t "1920X1080P@30" "1280X720P@50" "720X576P@25" "720X480P@30")
  file(COPY_FILE "${WORK_DIR}/root/tvconfig/SCPattern_bmp_vop(${t})_scale_to_720X480_RGB.bmp"
       "${OUT_DIR}/SCPattern_bmp_vop(${t})_scale_to_720X480_RGB.bmp" ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
