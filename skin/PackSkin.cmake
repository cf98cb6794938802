# Packs the skin archive: cmake -DOUTPUT=zip -DFILES=a|b|c -P PackSkin.cmake, run in the
# skin folder so that each entry's path inside the archive is its path below that folder
# ("mireldownloader.xml", "locale/en.xml", "img/bkg/default/bkg1.png", ...).
# A fixed time stamp keeps the archive, and so the program, the same from build to build.
if(NOT OUTPUT OR NOT FILES)
  message(FATAL_ERROR "PackSkin.cmake needs OUTPUT and FILES")
endif()
string(REPLACE "|" ";" files "${FILES}")
foreach(f IN LISTS files)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "skin file missing: ${f}")
  endif()
endforeach()
file(REMOVE ${OUTPUT}.tmp)
file(ARCHIVE_CREATE OUTPUT ${OUTPUT}.tmp PATHS ${files} FORMAT zip MTIME "2026-01-01 00:00:00 UTC")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
