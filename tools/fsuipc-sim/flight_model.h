// A small flight model for the simulator substitute: an airliner in flight, kept in
// FSUIPC's own units and encodings at the offsets the bridge reads, and flown by an
// autopilot that obeys what clients write (master, heading, altitude with vertical speed,
// airspeed or Mach, flight director). Not aerodynamics: plausible, consistent numbers.
//
// Threads: used by the substitute's one thread, with its SimCore.
#pragma once

#include "tools/fsuipc-sim/sim_core.h"

class FlightModel {
  public:
    // Starts in cruise near Amsterdam: 10000 ft, heading 090, 250 kt, autopilot engaged.
    FlightModel();

    // Writes the starting state, the autopilot's settings included, into `core`.
    void Start(SimCore& core);

    // Advances the flight by `seconds` (clamped to at most 1 s a step): reads the
    // autopilot's settings from `core`, moves the aircraft, writes the new state.
    void Step(SimCore& core, double seconds);

  private:
    struct Autopilot {
        bool master, headingHold, altitudeHold, speedHold, machHold;
        double headingDeg, altitudeFt, verticalSpeedFpm, speedKt, mach;
    };
    static Autopilot ReadAutopilot(const SimCore& core);
    void Fly(const Autopilot& autopilot, double seconds);
    void Publish(SimCore& core) const;

    double m_latitudeDeg;
    double m_longitudeDeg;
    double m_altitudeFt;
    double m_headingTrueDeg;
    double m_indicatedKt;
    double m_verticalSpeedFpm;
    double m_turnRateDegPerSec;
    double m_bankDeg;
    double m_n1Pct;
    double m_fuelGallons[9];
    double m_elapsedSeconds;
};
