# The layers and the layers each may use, bottom up, as docs/architecture.md draws them.
# A target made by fsv_target belongs to one layer and may link only targets of its own
# layer and of the layers after USES; the configure fails otherwise. A layer's include
# roots are its folder (or the FOLDERS given); see fsv_target in Options.cmake.
#
#         layer            may use
fsv_layer(wire)
fsv_layer(platform         USES wire)
fsv_layer(platform/system  USES platform wire
                           FOLDERS platform/system platform/posix platform/win32)
fsv_layer(platform/fake    USES platform wire)
fsv_layer(log)
fsv_layer(fsuipc           USES platform wire)
fsv_layer(simdata          USES fsuipc platform wire)
fsv_layer(autopilot        USES simdata fsuipc platform wire)
fsv_layer(net              USES autopilot simdata log platform wire)
fsv_layer(app              USES net autopilot simdata fsuipc log platform wire)
fsv_layer(app/main         USES app platform platform/system)

# Outside the bridge.
set(_bridge wire platform platform/system log fsuipc simdata autopilot net app)
fsv_layer(tools            USES ${_bridge})
fsv_layer(testing          USES tools platform/fake)
fsv_layer(tests            USES ${_bridge} platform/fake tools testing)
fsv_layer(bench            USES ${_bridge} platform/fake tools testing)

# Once every target is made: at the end of the top directory.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL fsv_check_layers)
