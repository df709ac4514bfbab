# The GTK 3 + WebKitGTK 4.1 window (included from src/CMakeLists.txt when VALMORA_SHELL is on).
set(shell_dir ${CMAKE_CURRENT_LIST_DIR})

# The window's icons, compiled in: src/shell/icons/*.png become byte arrays in a generated source.
file(GLOB shell_icon_pngs CONFIGURE_DEPENDS ${shell_dir}/icons/*.png)
list(SORT shell_icon_pngs)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shell_icon_pngs})
set(icon_arrays "")
set(icon_entries "")
set(icon_index 0)
foreach(png IN LISTS shell_icon_pngs)
  file(READ ${png} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND icon_arrays "const unsigned char kIcon${icon_index}[] = {${bytes}};\n")
  string(APPEND icon_entries "    {kIcon${icon_index}, sizeof kIcon${icon_index}},\n")
  math(EXPR icon_index "${icon_index} + 1")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/shell_icons.cpp CONTENT
"// Generated from src/shell/icons/*.png by src/shell/shell.cmake.
#include \"src/shell/gtk/app_icon.h\"

namespace valmora::shell {
namespace {
${icon_arrays}}  // namespace

const IconImage kIconImages[] = {
${icon_entries}};
const std::size_t kIconImageCount = ${icon_index};

}  // namespace valmora::shell
")

add_library(vm_shell_gtk STATIC
  ${shell_dir}/gtk/app_icon.cpp
  ${shell_dir}/gtk/desktop_appearance.cpp
  ${shell_dir}/gtk/desktop_notifications.cpp
  ${shell_dir}/gtk/file_dialogs.cpp
  ${shell_dir}/gtk/main_window.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/shell_icons.cpp)
target_link_libraries(vm_shell_gtk PUBLIC vm_shell_base PkgConfig::WEBKIT)

target_sources(valmora PRIVATE ${shell_dir}/gtk/run_window.cpp)
target_link_libraries(valmora PRIVATE vm_shell_gtk)

# Tests that need a display: they run on a private Xvfb and session bus (tests/with_display.sh).
# Under the sanitizers, the caches that GTK and WebKit keep until exit are not counted as leaks.
add_executable(vm_shell_gtk_tests ${shell_dir}/tests/main_window_test.cpp)
target_link_libraries(vm_shell_gtk_tests PRIVATE vm_shell_gtk vm_app PkgConfig::HTTPLIB GTest::gtest Threads::Threads)
add_test(NAME shell_web_view COMMAND ${shell_dir}/tests/with_display.sh $<TARGET_FILE:vm_shell_gtk_tests>
                                     --gtest_filter=-MainWindowTest.LateAnswersReachThePageAfterTheScriptContextChanged)
set_tests_properties(shell_web_view PROPERTIES LABELS native TIMEOUT 600
  ENVIRONMENT "TZ=America/Sao_Paulo;VALMORA_TEST_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/shell-artifacts;ASAN_OPTIONS=detect_leaks=0")
# Answers given minutes after their messages, with the clocks of the test and of the web engine
# running ten times as fast under libfaketime.
find_program(FAKETIME_FOR_SHELL faketime)
if(FAKETIME_FOR_SHELL)
  add_test(NAME shell_web_view_late_replies
    COMMAND ${shell_dir}/tests/with_display.sh ${FAKETIME_FOR_SHELL} -f "+0 x10" $<TARGET_FILE:vm_shell_gtk_tests>
            --gtest_filter=MainWindowTest.LateAnswersReachThePageAfterTheScriptContextChanged)
  set_tests_properties(shell_web_view_late_replies PROPERTIES LABELS native TIMEOUT 600
    ENVIRONMENT "TZ=America/Sao_Paulo;ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0")
endif()

# The program itself from outside: its window, the start-up and the exit step.
add_executable(vm_close_window ${shell_dir}/tests/close_window.cpp)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(vm_close_window PRIVATE PkgConfig::X11)
# Not under the sanitizers: there the program's first screen, which it waits to see settle, can
# take longer than its bounds on a loaded machine. The exit test below runs the program under them.
if(NOT VALMORA_SANITIZE)
  add_test(NAME shell_desktop_window
    COMMAND ${shell_dir}/tests/with_display.sh ${shell_dir}/tests/window_test.sh
            $<TARGET_FILE:valmora> $<TARGET_FILE:vm_close_window> ${CMAKE_CURRENT_BINARY_DIR}/shell-artifacts)
  set_tests_properties(shell_desktop_window PROPERTIES LABELS native TIMEOUT 300 ENVIRONMENT "TZ=America/Sao_Paulo")
endif()

# The window closed while an online refresh waits on a server that never answers: the program
# ends at once and cleanly.
add_test(NAME shell_window_exit_during_refresh
  COMMAND ${shell_dir}/tests/with_display.sh ${shell_dir}/tests/window_exit_test.py
          $<TARGET_FILE:valmora> $<TARGET_FILE:vm_close_window>)
set_tests_properties(shell_window_exit_during_refresh PROPERTIES LABELS native TIMEOUT 600
  ENVIRONMENT "TZ=America/Sao_Paulo;ASAN_OPTIONS=detect_leaks=0")

# The file dialogs with the real interface and command layer, answered through the X server with
# the keyboard; in the C locale, so that dates follow the page's own language, not the process's.
# About two minutes on a quiet machine; beside the whole suite on eight cores it took twelve.
# Each test makes its window in a process of its own, as the program does: the web engine's
# allocator can fail when a second web view is made in a process whose first one is gone.
add_executable(vm_shell_file_dialog_tests ${shell_dir}/tests/file_dialogs_test.cpp)
target_link_libraries(vm_shell_file_dialog_tests PRIVATE vm_shell_gtk vm_app GTest::gtest Threads::Threads)
foreach(dialog_test IN ITEMS "shell_file_dialogs;FileDialogsTest.EveryDialogAnswersTheRequestThatOpenedIt"
                             "shell_file_dialog_dates;FileDialogsTest.DateFieldsReadDayFirst")
  list(GET dialog_test 0 test_name)
  list(GET dialog_test 1 test_filter)
  add_test(NAME ${test_name}
    COMMAND ${shell_dir}/tests/with_display.sh ${shell_dir}/tests/quiet_stderr.sh
            $<TARGET_FILE:vm_shell_file_dialog_tests> --gtest_filter=${test_filter})
  set_tests_properties(${test_name} PROPERTIES LABELS native TIMEOUT 1800 RESOURCE_LOCK shell_file_dialogs
    ENVIRONMENT "TZ=America/Sao_Paulo;LANG=C;LC_ALL=C;VALMORA_TEST_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/shell-artifacts;ASAN_OPTIONS=detect_leaks=0")
endforeach()

# The window in steady use (tests/steady_use_test.cpp), one process per test, in the C locale.
add_executable(vm_shell_steady_tests ${shell_dir}/tests/steady_use_test.cpp)
pkg_check_modules(GTK_UNIX_PRINT REQUIRED IMPORTED_TARGET gtk+-unix-print-3.0)
target_link_libraries(vm_shell_steady_tests PRIVATE vm_shell_gtk vm_app PkgConfig::GTK_UNIX_PRINT GTest::gtest Threads::Threads)
foreach(steady_test IN ITEMS "shell_steady_page_changes;SteadyUseTest.PageChangesAndDialogsNeverEndTheProcess"
                              "shell_steady_waiting_command;SteadyUseTest.ACommandWaitingForTheDatabaseLeavesTheWindowAnswering"
                              "shell_steady_replace_after_asking;SteadyUseTest.ANameThatGainsAnExtensionReplacesAFileOnlyAfterAsking"
                              "shell_steady_signal_open_dialog;Dialogs/SignalWithDialogTest.EndsTheWindowWithinTwoSeconds/0"
                              "shell_steady_signal_own_question;Dialogs/SignalWithDialogTest.EndsTheWindowWithinTwoSeconds/1"
                              "shell_steady_signal_dialog_question;Dialogs/SignalWithDialogTest.EndsTheWindowWithinTwoSeconds/2"
                              "shell_steady_signal_print_dialog;Dialogs/SignalWithDialogTest.EndsTheWindowWithinTwoSeconds/3"
                              "shell_steady_typed_dates;SteadyUseTest.ADateTypedIntoAClickedFieldIsTaken")
  list(GET steady_test 0 test_name)
  list(GET steady_test 1 test_filter)
  add_test(NAME ${test_name}
    COMMAND ${shell_dir}/tests/with_display.sh ${shell_dir}/tests/quiet_stderr.sh
            $<TARGET_FILE:vm_shell_steady_tests> --gtest_filter=${test_filter})
  set_tests_properties(${test_name} PROPERTIES LABELS native TIMEOUT 900 RESOURCE_LOCK shell_file_dialogs
    ENVIRONMENT "TZ=America/Sao_Paulo;LANG=C;LC_ALL=C;VALMORA_TEST_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/shell-artifacts;ASAN_OPTIONS=detect_leaks=0")
endforeach()
# The print dialog as on a Brazilian desktop: GTK's own texts in Portuguese (without the pt_BR
# locale generated, C.UTF-8 lets LANGUAGE choose the translations).
add_test(NAME shell_steady_pdf_hint
  COMMAND ${shell_dir}/tests/with_display.sh ${shell_dir}/tests/quiet_stderr.sh
          $<TARGET_FILE:vm_shell_steady_tests> --gtest_filter=SteadyUseTest.ThePdfHintNamesThePrintDialogsOption)
set_tests_properties(shell_steady_pdf_hint PROPERTIES LABELS native TIMEOUT 600 RESOURCE_LOCK shell_file_dialogs
  ENVIRONMENT "TZ=America/Sao_Paulo;LANG=C.UTF-8;LC_ALL=C.UTF-8;LANGUAGE=pt_BR;VALMORA_TEST_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/shell-artifacts;ASAN_OPTIONS=detect_leaks=0")

# The soak of the window (tests/soak.sh): ten minutes of page changes and dialogs on two cores
# beside two busy loops. Not part of the test command (label "soak"); run it with
#   ctest -L soak --output-on-failure
# in the normal build and in a build with the window under the sanitizers.
add_test(NAME shell_soak
  COMMAND ${shell_dir}/tests/with_display.sh ${shell_dir}/tests/quiet_stderr.sh ${shell_dir}/tests/soak.sh
          $<TARGET_FILE:vm_shell_steady_tests>)
set_tests_properties(shell_soak PROPERTIES LABELS soak TIMEOUT 1500 RESOURCE_LOCK shell_file_dialogs
  ENVIRONMENT "TZ=America/Sao_Paulo;LANG=C;LC_ALL=C;VALMORA_TEST_ARTIFACTS=${CMAKE_CURRENT_BINARY_DIR}/shell-artifacts;ASAN_OPTIONS=detect_leaks=0")
