# The walls between the folders. Every folder of the libraries (bwpsbase's
# session, report writer, lookups, posting, reports, setup, items and
# customers, bwpos-1's extensions), every layer of platform/ and the host is
# a wall of its own that names the folders it may include from. A build
# step per wall reads the #include lines of the folder's files, finds the
# folder that owns each included header and stops the build, with one line
# naming the file, the header and the folders allowed, when a file reaches
# a folder its wall does not name. No include is let through against them:
# a call that has to run upward is made through an entry that the upper
# folder registers as the library loads.
#
# A header inside a folder (customers/history_internal.h) belongs to that
# folder; a public header of include/bwps belongs to the folder named for it
# below (records/ and the generated headers are the session's, as the data
# layer is); a header of platform/<layer>/include to that layer.

set(BWPS_WALLS_MAP ${CMAKE_BINARY_DIR}/walls/walls.txt)
set(BWPS_WALLS_LINES "")

# bwps_wall_headers(<folder> <header of include/bwps> ...)
# The headers are checked with the folder's files.
function(bwps_wall_headers folder)
  set(lines "${BWPS_WALLS_LINES}")
  foreach(h ${ARGN})
    string(APPEND lines "owner bwps/${h} ${folder}\n")
    set_property(GLOBAL APPEND PROPERTY BWPS_WALL_HEADERS_${folder} include/bwps/${h})
  endforeach()
  set(BWPS_WALLS_LINES "${lines}" PARENT_SCOPE)
endfunction()

# bwps_wall(<folder> [TARGET <target>] [EXCLUDE <sub-folder> ...]
#           [DEPENDS <folder> ...])
# The folder's files are checked before <target> is built.
function(bwps_wall folder)
  cmake_parse_arguments(W "" "TARGET" "EXCLUDE;DEPENDS" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h
    ${CMAKE_SOURCE_DIR}/${folder}/*.hpp)
  foreach(x ${W_EXCLUDE})
    list(FILTER files EXCLUDE REGEX "^${folder}/${x}/")
  endforeach()
  get_property(public GLOBAL PROPERTY BWPS_WALL_HEADERS_${folder})
  foreach(h ${public})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${h})
      list(APPEND files ${h})
    endif()
  endforeach()
  set(lines "${BWPS_WALLS_LINES}")
  string(JOIN " " allowed ${W_DEPENDS})
  string(APPEND lines "wall ${folder} ${allowed}\n")
  # the headers of a platform layer's include folder (and of a layer kept
  # flat) are reached by their bare names
  if(folder MATCHES "^platform/")
    file(GLOB headers RELATIVE ${CMAKE_SOURCE_DIR}/${folder}/include
      ${CMAKE_SOURCE_DIR}/${folder}/include/*.h)
    file(GLOB flat RELATIVE ${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(h ${headers} ${flat})
      string(APPEND lines "owner ${h} ${folder}\n")
    endforeach()
  endif()
  set(BWPS_WALLS_LINES "${lines}" PARENT_SCOPE)
  string(REPLACE "/" "_" name "walls_${folder}")
  set(stamp ${CMAKE_BINARY_DIR}/walls/${name}.stamp)
  list(TRANSFORM files PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE paths)
  add_custom_command(OUTPUT ${stamp}
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check_walls.sh ${CMAKE_SOURCE_DIR} ${BWPS_WALLS_MAP}
      ${folder} ${stamp} ${files}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/check_walls.sh ${BWPS_WALLS_MAP} ${paths}
    COMMENT "Checking the walls of ${folder}"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${stamp})
  if(W_TARGET)
    add_dependencies(${W_TARGET} ${name})
  endif()
endfunction()

# Writes the map the checks read; call after every wall is declared.
function(bwps_walls_done)
  file(CONFIGURE OUTPUT ${BWPS_WALLS_MAP} CONTENT "${BWPS_WALLS_LINES}" @ONLY)
endfunction()

# ---- the public headers of include/bwps and their folders

bwps_wall_headers(session
  audit.h catalogue.h catalogue_rows.h check_table.h conversion.h counters.h
  db_table.h dictionary.h editor_frame.h export.h file_status.h files.h fixed_text.h
  home_folder.h messages.h money.h neighbours.h open_items.h options.h ordinals.h
  periods.h progress.h record_helpers.h record_pages.h record_passes.h records.h screen_fields.h
  screen_utils.h screens.h session.h settings.h status_windows.h stored_text.h table.h
  transfer.h user_access.h users.h versions.h window_positions.h
  message_names.h right_names.h string_names.h version.h)
file(GLOB BWPS_RECORD_HEADERS CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/include/bwps
  ${CMAKE_SOURCE_DIR}/include/bwps/records/*.h)
bwps_wall_headers(session ${BWPS_RECORD_HEADERS})
# the product files' services and the customer history's writers
bwps_wall_headers(session customer_history.h products.h)
bwps_wall_headers(lookups lookups.h)
bwps_wall_headers(posting
  accounts.h cards.h cash_registers.h check_register.h credit_check.h ledger.h
  ledger_errors.h open_invoices.h pos_services.h post_sale.h sale_posting.h stock_cost.h)
bwps_wall_headers(reports/writer report_services.h)
bwps_wall_headers(reports
  alerts.h custom_forms.h desk_tools.h form_variables.h note_editor.h text_report_state.h
  reports.h text_report.h)
bwps_wall_headers(setup
  code_editors.h interface_settings.h param_string.h pos_transaction.h setup_screens.h
  stations.h user_rights.h)
bwps_wall_headers(items
  companion_table.h master_item.h promotions.h related_tables.h serials.h udf.h)
bwps_wall_headers(customers alt_addresses.h salespersons.h)
