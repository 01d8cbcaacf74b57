# SPDX-License-Identifier: GPL-3.0-or-later
# glidepath_install_link(PROGRAM) installs a link to the application folder's bin/PROGRAM in
# the ordinary program folder, so that PROGRAM starts from PATH; the programs find their files
# from their real path, not from the link.
function(glidepath_install_link program)
  file(RELATIVE_PATH target
    /${CMAKE_INSTALL_BINDIR} /${GLIDEPATH_INSTALL_APPDIR}/bin/${program})
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"${target}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link}\")")
endfunction()
