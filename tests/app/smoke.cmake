# Runs the program headless for 120 frames, as `./play --headless --frames 120` does, with a
# fresh user data folder, and checks that it exits 0 and that its log shows the boot.
# Usage: cmake -DPROGRAM=... -DWORK_DIR=... -P smoke.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/xdg)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK_DIR}/xdg HOME=${WORK_DIR}
          ${PROGRAM} --headless --frames 120
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 100)
set(log "${out}${err}")
message("${log}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "parkpilot --headless --frames 120 exited with ${rc}")
endif()
foreach(line "Launch scene 'Launch' loaded" "Lunch:初始化游戏设置." "Quit after 120 frames")
  string(FIND "${log}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the log lacks the line '${line}'")
  endif()
endforeach()
string(REGEX MATCH "\\[error\\][^\n]*" error_line "${log}")
if(error_line)
  message(FATAL_ERROR "the log has an error: ${error_line}")
endif()
