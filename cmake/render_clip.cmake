# Makes one lesson clip with `trephine render-video`, cached by a hash of what it is made from:
# its walk script, its size and rate, the scene data, catalog and models it walks through, and the code
# that records and encodes it. A clip whose inputs have not changed is copied from the cache,
# never rendered again. Run as:
#   cmake -DTREPHINE=... -DSOURCE_DIR=... -DSCRIPT=... -DSCENE=... -DSIZE=WxH -DFPS=N
#         -DCACHE=dir -DOUT=file.mp4 [-DMODELS=files] -P render_clip.cmake
file(GLOB_RECURSE inputs ${SOURCE_DIR}/scenes/*.cpp ${SOURCE_DIR}/scenes/*.h
     ${SOURCE_DIR}/content/XML_Files/*)
list(SORT inputs)
# The generated models the scenes show (the head from the MRI templates).
if(MODELS)
  list(APPEND inputs ${MODELS})
endif()
list(PREPEND inputs ${SCRIPT} ${SOURCE_DIR}/desktop/render_video.cpp ${SOURCE_DIR}/desktop/script_runner.cpp
     ${SOURCE_DIR}/engine/video/video_encoder.cpp ${CMAKE_CURRENT_LIST_FILE})
set(key "${SCENE} ${SIZE} ${FPS}")
foreach(f IN LISTS inputs)
  file(SHA256 ${f} h)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
  string(APPEND key " ${rel}:${h}")
endforeach()
string(SHA256 key "${key}")
get_filename_component(name ${OUT} NAME_WE)
set(cached ${CACHE}/${name}-${key}.mp4)
if(NOT EXISTS ${cached})
  file(MAKE_DIRECTORY ${CACHE})
  execute_process(COMMAND ${TREPHINE} render-video --scene ${SCENE} --script ${SCRIPT}
                          --out ${cached} --size ${SIZE} --fps ${FPS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    file(REMOVE ${cached})
    message(FATAL_ERROR "rendering ${name} failed (${rc}):\n${out}\n${err}")
  endif()
  string(REGEX MATCH "render-video: [^\n]*in [0-9.]+ s" summary "${out}")
  message(STATUS "${summary}")
  # Older renders of the same clip are stale from now on.
  file(GLOB stale ${CACHE}/${name}-*.mp4)
  list(REMOVE_ITEM stale ${cached})
  if(stale)
    file(REMOVE ${stale})
  endif()
endif()
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(COPY_FILE ${cached} ${OUT} ONLY_IF_DIFFERENT)
file(TOUCH_NOCREATE ${OUT})
