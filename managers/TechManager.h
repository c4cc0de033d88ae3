#pragma once

#include <list>
#include <map>
#include <set>
#include <string>

#include "arbitrator/BidEngine.h"
#include "host/TechType.h"
#include "host/UnitType.h"

class BuildSiteFinder;

// Researches techs. Each researcher building type (TechType::whatResearches) has a queue of
// techs. The manager bids 50 every frame on every completed own building of a type with
// queued techs (the ones it holds included, so a held building's 100 lasts only until the
// next update), gives an idle offered building the first queued tech it can research (bid 100
// from then on), lands it if it is lifted, cancels any other research it is busy with, and
// orders the research every frame until it is under way. When the player has the tech, the
// building is released.
//
// A building lost before its tech is researched puts the tech back at the front of its queue.
// A tech that can never be researched stays queued: the manager never drops one on its own.
class TechManager : public Arbitrator::UnitController {
public:
  // Bid on every completed building of a researcher type with queued techs.
  static constexpr double kResearcherBid = 50.0;
  // Bid on a building that took a tech, until the next update.
  static constexpr double kAcceptedResearcherBid = 100.0;

  // Empty queues and holdings, no site finder.
  explicit TechManager(Arbitrator::BidEngine* arbitrator);
  TechManager(const TechManager&) = delete;
  TechManager& operator=(const TechManager&) = delete;

  // Where lifted buildings land; set before the first update (without one they stay up).
  void setSiteFinder(BuildSiteFinder* siteFinder);

  // Appends the tech to the back of its researcher's queue and notes it as planned. A tech
  // queued twice has two entries, and one the player already has is queued too; neither is
  // ever paid twice (a tech is given to one building at a time, and the host refuses one
  // researched or under research). Refused (false, nothing changes) for None, Unknown and a
  // tech that no building researches.
  bool queueResearch(BWAPI::TechType tech);

  // Every tech ever queued; it only grows.
  const std::set<BWAPI::TechType>& plannedTechs() const { return plannedTechs_; }

  // The building is gone or taken: a held building's tech goes back to the front of its
  // queue unless the player has it. The bid is not touched.
  void dropUnit(BWAPI::Unit* unit);

  // The queue of a researcher type, front first (empty for a type with none).
  std::list<BWAPI::TechType> queueOf(BWAPI::UnitType researcherType) const;
  // The tech a held building is to research; None for a unit this manager does not hold.
  BWAPI::TechType techOf(BWAPI::Unit* building) const;

  // Arbitrator::UnitController. The short name is the default, "Tec".
  void onOffer(std::set<BWAPI::Unit*> units) override;
  void onRevoke(BWAPI::Unit* unit, double bid) override;
  std::string getName() const override;
  void update() override;

private:
  bool take(BWAPI::Unit* building);
  bool isHeldElsewhere(BWAPI::TechType tech) const;
  // One frame of a held building; false when its tech is researched and it is let go.
  bool work(BWAPI::Unit* building, BWAPI::TechType tech);

  Arbitrator::BidEngine* arbitrator;
  BuildSiteFinder* siteFinder = nullptr;
  std::map<BWAPI::UnitType, std::list<BWAPI::TechType>> queues;
  std::map<BWAPI::Unit*, BWAPI::TechType> researching;
  std::set<BWAPI::TechType> plannedTechs_;
};
