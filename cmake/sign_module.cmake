# cmake -DOPENSSL=... -DKEY=... -DPUBLIC_KEY=... -DMODULE=... -P sign_module.cmake
# Writes MODULE.sig: the signer's DER public key followed by the Ed25519 signature of the
# module's file name (no folder), a line feed and MODULE's bytes, so the signature only holds for
# the module under its own name.
get_filename_component(name ${MODULE} NAME)
set(head ${MODULE}.sig.head)
set(message ${MODULE}.sig.message)
set(raw ${MODULE}.sig.raw)
file(WRITE ${head} "${name}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${head} ${MODULE} OUTPUT_FILE ${message}
                RESULT_VARIABLE result)
if(result EQUAL 0)
    execute_process(COMMAND ${OPENSSL} pkeyutl -sign -rawin -inkey ${KEY} -in ${message} -out ${raw}
                    RESULT_VARIABLE result)
endif()
file(REMOVE ${head} ${message})
if(NOT result EQUAL 0)
    file(REMOVE ${raw})
    message(FATAL_ERROR "Signing ${MODULE} failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${PUBLIC_KEY} ${raw} OUTPUT_FILE ${MODULE}.sig
                RESULT_VARIABLE result)
file(REMOVE ${raw})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Writing ${MODULE}.sig failed: ${result}")
endif()
