# Desktop integration (menu entry, icons, the setup document's file type) and the Debian
# package: `cpack -G DEB` in the build folder (see scripts/package).
set(CPACK_PACKAGE_NAME tabulonix)
set(CPACK_PACKAGE_VENDOR "Tabulonix developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "post a bridge club's results to its website")
set(CPACK_PACKAGE_CONTACT "Tabulonix developers <tabulonix@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link are found by dpkg-shlibdeps; the menu entry's icon theme and
# the file type database are wanted but not needed to run.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, shared-mime-info, desktop-file-utils")
# The long description; cpack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tabulonix finds the score files that are new since the last posting, has the
converter (dealwright, included) turn each into a results page and a PDF of
the hand records, merges the page into the club's own template, uploads it by
FTP, FTPS or SFTP (or sends the game file to a BridgeWebs club page), and
rebuilds the results index. The package holds the desktop program, the
terminal program tabulonix-cli, the converter and the user's guide.")

if(UNIX AND NOT APPLE)
  set(tx_linux ${PROJECT_SOURCE_DIR}/packaging/linux)
  set(tx_icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  # The menu entry and the file type open setup documents in the desktop program: only with it.
  if(TARGET tabulonix)
    install(FILES ${tx_linux}/tabulonix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${tx_linux}/tabulonix.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
    # The program's icon, also shown for its setup documents: the same pictures the program
    # embeds for its windows.
    set(tx_icon_dir ${PROJECT_SOURCE_DIR}/resources/icons)
    foreach(size 16 32 48 256)
      install(FILES ${tx_icon_dir}/tabulonix-${size}.png DESTINATION ${tx_icons}/${size}x${size}/apps
              RENAME tabulonix.png)
      install(FILES ${tx_icon_dir}/tabulonix-${size}.png DESTINATION ${tx_icons}/${size}x${size}/mimetypes
              RENAME application-x-tabulonix-setup.png)
    endforeach()
    install(FILES ${tx_icon_dir}/tabulonix.svg DESTINATION ${tx_icons}/scalable/apps)
    install(FILES ${tx_icon_dir}/tabulonix.svg DESTINATION ${tx_icons}/scalable/mimetypes
            RENAME application-x-tabulonix-setup.svg)
  endif()

  # Debian wants the copyright and a compressed changelog (as a native package names it).
  set(tx_doc ${CMAKE_INSTALL_DATADIR}/doc/tabulonix)
  install(FILES ${tx_linux}/copyright DESTINATION ${tx_doc})
  string(TIMESTAMP tx_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${tx_linux}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
  execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
                  RESULT_VARIABLE tx_gzip)
  if(tx_gzip EQUAL 0)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${tx_doc} RENAME changelog.gz)
  endif()
endif()

if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
