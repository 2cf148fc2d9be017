# Lists every file of the generated Data/ tree, one path below Data/ a line, for
# prepare-workdir: it refreshes exactly these in a working directory and leaves the rest of
# that Data/, which belongs to the instrument's user, alone.
# cmake -DDATA_DIR=<build>/Data -DMANIFEST=<file> -P WriteDataManifest.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${DATA_DIR} ${DATA_DIR}/*)
list(SORT files)
list(JOIN files "\n" text)
file(WRITE ${MANIFEST}.tmp "${text}\n")
file(COPY_FILE ${MANIFEST}.tmp ${MANIFEST} ONLY_IF_DIFFERENT)
file(REMOVE ${MANIFEST}.tmp)
