# Builds the system directory the package installs in /etc: zelenvironement.cfg naming the
# first instance, and that instance's configuration directory made from the demo instance with
# the keys that depend on the installation set through zelmora-cli (the one writer of INI
# files): the plug-in directory and the patient data under the data directory.
#   cmake -DCLI=zelmora-cli -DDEMO=resources/demo/demo -DENVIRONMENT=zelenvironement.cfg
#         -DOUT=dir -DINSTANCE=name -DPLUGIN_DIR=dir -DDATA_DIR=dir -P systemdir.cmake

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/${INSTANCE})
file(COPY_FILE ${ENVIRONMENT} ${OUT}/zelenvironement.cfg)
file(GLOB files LIST_DIRECTORIES false ${DEMO}/*.cfg)
foreach(f IN LISTS files)
  get_filename_component(name ${f} NAME)
  file(COPY_FILE ${f} ${OUT}/${INSTANCE}/${name})
endforeach()

set(data ${DATA_DIR}/${INSTANCE})
foreach(key "DEVICEDLL;dir;${PLUGIN_DIR}"
            "DATABASE;current;${data}/database/${INSTANCE}.bdm"
            "DATABASE;defaultdir;${data}/database/"
            "DIRECTORY;export;${data}/export/"
            "BATCH;DIR;${data}/batch/")
  execute_process(COMMAND ${CLI} --config-dir ${OUT}/${INSTANCE} config set zelmora.cfg ${key}
                  OUTPUT_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zelmora-cli config set ${key} failed (${rc})")
  endif()
endforeach()
