# cmake -DOPENSSL=... -DKEY=... -DPUBLIC_KEY=... -DMODULE=... -P sign_module.cmake
# Writes MODULE.sig: the signer's DER public key followed by the Ed25519 signature of MODULE.
set(raw ${MODULE}.sig.raw)
execute_process(COMMAND ${OPENSSL} pkeyutl -sign -rawin -inkey ${KEY} -in ${MODULE} -out ${raw}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Signing ${MODULE} failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${PUBLIC_KEY} ${raw} OUTPUT_FILE ${MODULE}.sig
                RESULT_VARIABLE result)
file(REMOVE ${raw})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Writing ${MODULE}.sig failed: ${result}")
endif()
