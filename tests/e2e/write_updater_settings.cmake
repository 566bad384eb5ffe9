# Writes the updater settings header of the self-update test's build: the key the build made for
# the test, the local server's address (empty when the variant makes it as it runs) and the test's
# certificate authority.
# Inputs: PUBLIC_KEY_FILE, ENDPOINT, CERTIFICATE_AUTHORITIES, TEMPLATE, OUTPUT.
file(READ ${PUBLIC_KEY_FILE} UPDATER_PUBLIC_KEY)
string(STRIP "${UPDATER_PUBLIC_KEY}" UPDATER_PUBLIC_KEY)
set(UPDATER_ENDPOINT ${ENDPOINT})
set(UPDATER_CERTIFICATE_AUTHORITIES ${CERTIFICATE_AUTHORITIES})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
