# Lists every file of the generated Data/ tree, one path below Data/ a line, for
# prepare-workdir: it refreshes exactly these in a working directory and leaves the rest of
# that Data/, which belongs to the instrument's user, alone.
# SEEDED names the files that prepare-workdir only makes when absent; they are left out.
# cmake -DDATA_DIR=<build>/Data -DMANIFEST=<file> [-DSEEDED=<a;b>] -P WriteDataManifest.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${DATA_DIR} ${DATA_DIR}/*)
if(SEEDED)
    list(REMOVE_ITEM files ${SEEDED})
endif()
list(SORT files)
list(JOIN files "\n" text)
file(WRITE ${MANIFEST}.tmp "${text}\n")
file(COPY_FILE ${MANIFEST}.tmp ${MANIFEST} ONLY_IF_DIFFERENT)
file(REMOVE ${MANIFEST}.tmp)
