# kemu's own main runs under the web player's entry point, which tells the page its end.
set_source_files_properties(src/main/kemu_main.cpp PROPERTIES COMPILE_DEFINITIONS main=kemu_main)
target_sources(kemu PRIVATE src/platform/web/web_main.cpp)
# The web player's link: kemu.js and kemu.wasm for the page, which starts main itself with the
# show's files in memory, and the page's own files beside them.
# Asyncify lets the page's turn come in the middle of a script: every function that may be
# on the stack then is rewritten to unwind and rewind, and runs slower. The expression steps
# never wait (the web host hands the page its turn only at Ctrl-Break polls and in waits),
# and they are a counted loop's hottest code, so they keep their plain form.
set(KEMU_WEB_NEVER_WAITS
  "*kemu::vars::(anonymous namespace)::steps::*"
  "kemu::vars::CompiledExpression::run_steps(kemu::core::Interpreter&) const")
list(JOIN KEMU_WEB_NEVER_WAITS "','" never_waits)
target_link_options(kemu PRIVATE
  -fexceptions
  -sASYNCIFY
  "-sASYNCIFY_REMOVE=['${never_waits}']"
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE=1
  -sEXPORT_NAME=createKemu
  -sENVIRONMENT=web
  -sINVOKE_RUN=0
  -sALLOW_MEMORY_GROWTH=1
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','HEAPU8','HEAP32','HEAPF32']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_kemu_web_key','_kemu_web_page_key','_kemu_web_screenshot_pbm','_kemu_web_flush']")
foreach(page_file IN ITEMS index.html player.js player.css)
  configure_file(${CMAKE_SOURCE_DIR}/web/${page_file} ${CMAKE_BINARY_DIR}/${page_file} COPYONLY)
endforeach()
