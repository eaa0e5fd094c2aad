// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/incidents/incident.h"

#include "stringids.h"

namespace {
// String-table ids of the kinds' display names, in IncidentKind order.
constexpr unsigned kIdsKindName[kIncidentKindCount] = {
    textid::kIncidentImpact, textid::kIncidentHardBraking, textid::kIncidentHardAcceleration,
    textid::kIncidentSwerve, textid::kIncidentLocked};
}  // namespace

// Locked leaves the switch, so a value outside the enum also gives "locked", never null.
const char* IncidentKindName(IncidentKind kind) {
  switch (kind) {
    case IncidentKind::Impact:
      return "impact";
    case IncidentKind::HardBraking:
      return "hard-braking";
    case IncidentKind::HardAcceleration:
      return "hard-acceleration";
    case IncidentKind::Swerve:
      return "swerve";
    case IncidentKind::Locked:
      break;
  }
  return "locked";
}

const char* IncidentUnitName(IncidentUnit unit) {
  switch (unit) {
    case IncidentUnit::G:
      return "g";
    case IncidentUnit::KmhChange:
      return "km/h";
    case IncidentUnit::Degrees:
      return "deg";
    case IncidentUnit::None:
      break;
  }
  return "";
}

// The index is unchecked: Swerve is 3 and gives 323, so the table must keep the enum's order.
unsigned IncidentKindStringId(IncidentKind kind) { return kIdsKindName[static_cast<int>(kind)]; }
