#pragma once

#include "host/TechType.h"
#include "host/UpgradeType.h"

namespace Sim {

class SimUnit;

// Research and upgrades. An order charges the price at once and sets the building to work
// (order ResearchTech or Upgrade; isResearching or isUpgrading on the building and, for the
// tech or upgrade, on its owner) while the remaining time counts down; then the owner has
// the tech, or the upgrade's level rises by one. Level n costs base + (n - 1) x factor in
// minerals, gas and frames. Cancelling refunds the price; a building that dies loses its work.
class Research {
public:
  void research(SimUnit& building, BWAPI::TechType tech);
  void upgrade(SimUnit& building, BWAPI::UpgradeType upgrade);
  void cancelResearch(SimUnit& building);
  void cancelUpgrade(SimUnit& building);
  // One frame of the building's work.
  void advance(SimUnit& building);
  void unitLost(SimUnit& building);

  static int mineralPrice(BWAPI::UpgradeType upgrade, int level);
  static int gasPrice(BWAPI::UpgradeType upgrade, int level);
  static int upgradeFrames(BWAPI::UpgradeType upgrade, int level);
};

}  // namespace Sim
