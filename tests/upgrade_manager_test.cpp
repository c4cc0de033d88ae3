// The upgrade manager: planned levels, queues per upgrader type, buildings won by bidding, the
// upgrade orders, cancelled foreign work, lifted and lost buildings, and typed upgrade names
// through the module. Games on the open 64 x 64 map; self at the top-left start.

#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "host/BWAPI.h"
#include "managers/TechManager.h"
#include "managers/UpgradeManager.h"
#include "support/BuildManagers.h"

using namespace BWAPI;
using testing_support::BotGame;
using testing_support::commandFrames;
using testing_support::kPoweredTile;
using testing_support::kPylonTile;
using testing_support::kSecondPoweredTile;

namespace {

// A third site for t.powered, so one game can hold two Forges and a Templar Archives at the same
// time.
constexpr TilePosition kThirdPoweredTile{17, 23};
// Starting minerals, and gas in the module tests. It is large enough that no price in these tests
// blocks a start. Each test checks what is left against it to prove that every level was paid for
// exactly once.
constexpr int kPlentyOfMoney = 5000;

// The upgrade manager on its own.
struct UpgradeGame : testing_support::SoloManagerGame<UpgradeManager> {
  explicit UpgradeGame(Sim::GameOptions options = {}) : SoloManagerGame(kPlentyOfMoney, options) {}
};

// Copies a queue into a vector so gtest can compare it with brace-built expectations and print
// both sides when they differ.
std::vector<UpgradeItem> items(const std::list<UpgradeItem>& queue) {
  return {queue.begin(), queue.end()};
}

// The frames on which the unit was ordered to start the upgrade.
std::vector<int> upgradeOrderFrames(const Sim::SimGame& game, const Unit* unit,
                                    UpgradeType upgrade) {
  // Scans every recorded command, so the result lists each matching order in record order. An
  // empty result means the unit was never ordered to start this upgrade; two entries would mean it
  // was ordered twice.
  std::vector<int> frames;
  for (const Sim::CommandRecord& c : game.commands())
    if (c.unit == unit && c.kind == Sim::CommandKind::Upgrade && c.upgrade == upgrade)
      frames.push_back(c.frame);
  return frames;
}

// The mineral price grows by the factor once per level above the first. With base B and factor F,
// level 1 costs B and level 2 costs B + F.
int levelPrice(UpgradeType upgrade, int level) {
  return upgrade.mineralPriceBase() + (level - 1) * upgrade.mineralPriceFactor();
}

// These helpers reach the managers inside the full bot, for the tests that drive it through typed
// text.
UpgradeManager& upgradesOf(BotGame& g) { return *g.bot().getUpgradeManager(); }
TechManager& techOf(BotGame& g) { return *g.bot().getTechManager(); }

}  // namespace

TEST(UpgradeManager, EveryCallQueuesTheNextLevelUpToTheMaximum) {
  struct Case {
    UpgradeType upgrade;
    std::vector<bool> answers;  // of consecutive calls
  };
  // Ground Weapons accepts three calls and refuses the fourth and fifth. Singularity Charge
  // accepts only one. None and Unknown are refused on their first call.
  const Case cases[] = {
      {UpgradeTypes::Protoss_Ground_Weapons, {true, true, true, false, false}},
      {UpgradeTypes::Singularity_Charge, {true, false}},
      {UpgradeTypes::None, {false}},
      {UpgradeTypes::Unknown, {false}},
  };
  for (const Case& c : cases) {
    UpgradeGame t;
    std::vector<UpgradeItem> expected;
    // Accepted call n must append the item (upgrade, n) to the queue of whatUpgrades(); a refused
    // call appends nothing.
    for (std::size_t call = 0; call < c.answers.size(); ++call) {
      EXPECT_EQ(t.manager.queueUpgrade(c.upgrade), c.answers[call])
          << c.upgrade.getName() << " call " << call + 1;
      if (c.answers[call]) expected.push_back({c.upgrade, int(call) + 1});
    }
    // The planned level equals the number of accepted calls: 3 for Ground Weapons, 0 for None and
    // Unknown.
    EXPECT_EQ(t.manager.plannedLevel(c.upgrade), int(expected.size())) << c.upgrade.getName();
    EXPECT_EQ(items(t.manager.queueOf(c.upgrade.whatUpgrades())), expected) << c.upgrade.getName();
  }
}

TEST(UpgradeManager, ThePlannedLevelCountsQueuedLevelsNotOwnedOnes) {
  UpgradeGame t;
  EXPECT_EQ(t.manager.plannedLevel(UpgradeTypes::Protoss_Ground_Armor), 0);
  // Gives the player level 1 directly, bypassing the manager.
  t.g.self()->upgradeLevels[UpgradeTypes::Protoss_Ground_Armor] = 1;
  EXPECT_EQ(t.manager.plannedLevel(UpgradeTypes::Protoss_Ground_Armor), 0)
      << "owned levels are not counted";
  // All three calls are still accepted with level 1 owned. The cap is checked against planned
  // levels alone; counting the owned level would make the third call a fourth level.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Protoss_Ground_Armor));
  // Planning is separate from owning: the owned level stays 1 while three levels are planned.
  EXPECT_EQ(t.manager.plannedLevel(UpgradeTypes::Protoss_Ground_Armor), 3);
  EXPECT_EQ(t.g.self()->getUpgradeLevel(UpgradeTypes::Protoss_Ground_Armor), 1);
}

TEST(UpgradeManager, BidsFiftyThenHundredOnTheBuildingItTakesAndFiftyAgainWhileMoreWait) {
  UpgradeGame t;
  Sim::SimUnit* forge = t.powered(UnitTypes::Protoss_Forge);
  ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Protoss_Ground_Weapons));
  ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Protoss_Ground_Armor));

  // The manager posts its bid first, then the engine settles it. This order is what makes 50
  // become 100 on acceptance.
  t.manager.update();
  EXPECT_DOUBLE_EQ(t.bidOn(forge), 50.0);
  t.g.engine.update();
  EXPECT_DOUBLE_EQ(t.bidOn(forge), 100.0) << "raised on acceptance";
  EXPECT_EQ(t.manager.itemOf(forge), (UpgradeItem{UpgradeTypes::Protoss_Ground_Weapons, 1}));

  // Advancing the frame makes the order frame below comparable with getFrameCount().
  t.g.game.step();
  t.manager.update();
  // Back to the base bid of 50 while the armour waits, even though this Forge already holds
  // weapons.
  EXPECT_DOUBLE_EQ(t.bidOn(forge), 50.0) << "the armour still waits for its type";
  t.g.engine.update();
  EXPECT_EQ(t.manager.itemOf(forge), (UpgradeItem{UpgradeTypes::Protoss_Ground_Weapons, 1}));
  // Exactly one weapons order was given, on the current frame; re-bidding did not order it again.
  EXPECT_EQ(upgradeOrderFrames(t.g.game, forge, UpgradeTypes::Protoss_Ground_Weapons),
            std::vector<int>{t.g.game.getFrameCount()});
}

TEST(UpgradeManager, AnOfferedBuildingTakesTheFirstItemItCanStart) {
  struct Case {
    const char* what;
    bool archives;  // a Templar Archives exists (level 2 needs one)
    bool ownsFirstLevel;
    // An empty item means the building was declined.
    UpgradeItem taken;  // (None, 0): declined
  };
  // In the second case the queue holds level 1 but the player owns it, so the Forge's next level
  // is 2, which needs an Archives. In the third case the Forge takes the owned level 1 and
  // releases it a frame later.
  const Case cases[] = {
      {"level 1 first", false, false, {UpgradeTypes::Protoss_Ground_Weapons, 1}},
      {"level 1 owned, level 2 without Archives: nothing to start", false, true, {}},
      {"level 1 owned and an Archives", true, true, {UpgradeTypes::Protoss_Ground_Weapons, 1}},
  };
  for (const Case& c : cases) {
    UpgradeGame t;
    Sim::SimUnit* forge = t.powered(UnitTypes::Protoss_Forge);
    if (c.archives) t.powered(UnitTypes::Protoss_Templar_Archives, kSecondPoweredTile);
    if (c.ownsFirstLevel) t.g.self()->upgradeLevels[UpgradeTypes::Protoss_Ground_Weapons] = 1;
    ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Protoss_Ground_Weapons));
    t.run();
    EXPECT_EQ(t.manager.itemOf(forge), c.taken) << c.what;
    // 100 is the accepted bid; -1 means the manager made no bid on the Forge.
    EXPECT_DOUBLE_EQ(t.bidOn(forge), c.taken.level ? 100.0 : -1.0) << c.what;

    // An item whose level the player has is let go in the next update, with no order.
    t.frame();
    // The item is kept and ordered once only when it was taken and its level was not owned. In the
    // third case the item is taken and then released, with no order.
    EXPECT_EQ(t.manager.itemOf(forge).level != 0, c.taken.level && !c.ownsFirstLevel) << c.what;
    EXPECT_EQ(upgradeOrderFrames(t.g.game, forge, UpgradeTypes::Protoss_Ground_Weapons).size(),
              c.taken.level && !c.ownsFirstLevel ? 1u : 0u)
        << c.what;
  }
}

TEST(UpgradeManager, AHeldBuildingCancelsForeignWorkBeforeItsUpgradeIsOrdered) {
  struct Case {
    const char* what;
    bool research;  // a research in the way; otherwise another upgrade
    Sim::CommandKind cancel;
  };
  // Each foreign job must be stopped with its own cancel command: CancelResearch for a research,
  // CancelUpgrade for an upgrade.
  const Case cases[] = {
      {"a research", true, Sim::CommandKind::CancelResearch},
      {"another upgrade", false, Sim::CommandKind::CancelUpgrade},
  };
  for (const Case& c : cases) {
    UpgradeGame t;
    Sim::SimUnit* archives = t.powered(UnitTypes::Protoss_Templar_Archives);
    ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Khaydarin_Amulet));
    t.run();
    ASSERT_EQ(t.manager.itemOf(archives).upgrade, UpgradeTypes::Khaydarin_Amulet) << c.what;
    // Given between frames, before the manager's own order.
    if (c.research)
      ASSERT_TRUE(archives->research(TechTypes::Psionic_Storm)) << c.what;
    else
      ASSERT_TRUE(archives->upgrade(UpgradeTypes::Argus_Talisman)) << c.what;

    t.frame();
    // Confirms the foreign work really started; otherwise the cancel check below would prove
    // nothing.
    ASSERT_TRUE(archives->isResearching() || archives->isUpgrading()) << c.what;
    const int foundFrame = t.g.game.getFrameCount();
    // The cancel comes on the frame the busy building is found, and the Amulet is not ordered on
    // that same frame.
    EXPECT_EQ(commandFrames(t.g.game, archives, c.cancel), std::vector<int>{foundFrame}) << c.what;
    EXPECT_TRUE(upgradeOrderFrames(t.g.game, archives, UpgradeTypes::Khaydarin_Amulet).empty())
        << c.what;

    t.frame();
    // Minerals are back to the starting amount: the cancelled job was refunded, and the Amulet has
    // not been charged yet.
    EXPECT_EQ(t.g.self()->minerals(), kPlentyOfMoney) << c.what << ": refunded";
    // The manager's own order follows one frame after the cancel.
    EXPECT_EQ(upgradeOrderFrames(t.g.game, archives, UpgradeTypes::Khaydarin_Amulet),
              std::vector<int>{foundFrame + 1})
        << c.what;
    t.frame();
    EXPECT_EQ(archives->getUpgrade(), UpgradeTypes::Khaydarin_Amulet) << c.what;
    // Only the Amulet's level-1 price is spent, so the foreign job cost nothing.
    EXPECT_EQ(t.g.self()->minerals(),
              kPlentyOfMoney - levelPrice(UpgradeTypes::Khaydarin_Amulet, 1))
        << c.what;
  }
}

TEST(UpgradeManager, ALostBuildingPutsItsItemBackAtTheFrontUnlessThePlayerHasTheLevel) {
  struct Case {
    const char* what;
    int ownedLevel;
    std::vector<UpgradeItem> queueAfter;
  };
  // If the level is not owned, the lost item goes back ahead of the armour. If it is owned, the
  // item is dropped and only the armour remains.
  const Case cases[] = {
      {"lost before",
       0,
       {{UpgradeTypes::Protoss_Ground_Weapons, 1}, {UpgradeTypes::Protoss_Ground_Armor, 1}}},
      {"lost after", 1, {{UpgradeTypes::Protoss_Ground_Armor, 1}}},
  };
  for (const Case& c : cases) {
    UpgradeGame t;
    Sim::SimUnit* forge = t.powered(UnitTypes::Protoss_Forge);
    ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Protoss_Ground_Weapons));
    ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Protoss_Ground_Armor));
    t.run();
    ASSERT_EQ(t.manager.itemOf(forge).upgrade, UpgradeTypes::Protoss_Ground_Weapons) << c.what;
    // Setting the owned level before the drop selects which of the two branches runs.
    t.g.self()->upgradeLevels[UpgradeTypes::Protoss_Ground_Weapons] = c.ownedLevel;
    t.manager.dropUnit(forge);
    EXPECT_EQ(t.manager.itemOf(forge), UpgradeItem{}) << c.what;
    EXPECT_EQ(items(t.manager.queueOf(UnitTypes::Protoss_Forge)), c.queueAfter) << c.what;
    EXPECT_EQ(t.manager.plannedLevel(UpgradeTypes::Protoss_Ground_Weapons), 1)
        << c.what << ": the planned level never goes down";
    // Dropping the same building twice must not re-queue or remove anything.
    t.manager.dropUnit(forge);
    EXPECT_EQ(items(t.manager.queueOf(UnitTypes::Protoss_Forge)), c.queueAfter)
        << c.what << ": a second drop changes nothing";
  }
}

TEST(UpgradeManager, ALiftedHeldBuildingIsLandedBelowItselfBeforeItUpgrades) {
  Sim::GameOptions options;
  options.selfRace = Races::Terran;
  UpgradeGame t(options);
  // A Terran Engineering Bay is spawned directly, with no Pylon; the Terran path in this game
  // needs none.
  Sim::SimUnit* bay = t.g.game.spawn(t.g.self(), UnitTypes::Terran_Engineering_Bay, {20, 20});
  ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Terran_Infantry_Weapons));
  t.run();
  ASSERT_EQ(t.manager.itemOf(bay).upgrade, UpgradeTypes::Terran_Infantry_Weapons);
  // The helper carries out the lift-and-land checks. After it, no Upgrade command at all has been
  // recorded for the bay.
  t.expectLiftedBuildingLandsBelowItself(bay);
  EXPECT_TRUE(commandFrames(t.g.game, bay, Sim::CommandKind::Upgrade).empty());
}

TEST(UpgradeManager, TwoLevelsQueuedAtOnceArePaidOnceEachWhileASecondBuildingTakesOtherWork) {
  UpgradeGame t;
  Sim::SimUnit* first = t.powered(UnitTypes::Protoss_Forge);
  Sim::SimUnit* second = t.powered(UnitTypes::Protoss_Forge, kSecondPoweredTile);
  t.powered(UnitTypes::Protoss_Templar_Archives, kThirdPoweredTile);
  ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Protoss_Ground_Weapons));
  ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Protoss_Ground_Weapons));
  // Weapons is queued twice and Armor once. The second Forge must skip weapons level 2, which
  // cannot start before level 1 is done, and take Armor.
  ASSERT_TRUE(t.manager.queueUpgrade(UpgradeTypes::Protoss_Ground_Armor));

  t.run();
  EXPECT_EQ(t.manager.itemOf(first), (UpgradeItem{UpgradeTypes::Protoss_Ground_Weapons, 1}));
  EXPECT_EQ(t.manager.itemOf(second), (UpgradeItem{UpgradeTypes::Protoss_Ground_Armor, 1}))
      << "not weapons level 2, which could only wait for level 1";

  const UpgradeType weapons = UpgradeTypes::Protoss_Ground_Weapons;
  // Both weapon levels run one after another on the first Forge. Level n takes base + (n - 1) *
  // factor, so the two levels take B + (B + F) = 2B + F frames, plus 20 frames of slack.
  const int frames = weapons.upgradeTimeBase() * 2 + weapons.upgradeTimeFactor() + 20;
  for (int i = 0; i < frames; ++i) t.frame();
  EXPECT_EQ(t.g.self()->getUpgradeLevel(weapons), 2);
  EXPECT_EQ(t.g.self()->getUpgradeLevel(UpgradeTypes::Protoss_Ground_Armor), 1);
  // Each of the three levels is charged exactly once.
  EXPECT_EQ(t.g.self()->minerals(), kPlentyOfMoney - levelPrice(weapons, 1) -
                                        levelPrice(weapons, 2) -
                                        levelPrice(UpgradeTypes::Protoss_Ground_Armor, 1));
  EXPECT_TRUE(t.manager.queueOf(UnitTypes::Protoss_Forge).empty());
  EXPECT_EQ(t.manager.itemOf(first), UpgradeItem{});
  EXPECT_EQ(t.manager.itemOf(second), UpgradeItem{});
  // With nothing left queued, both Forges are released and carry no bid.
  EXPECT_DOUBLE_EQ(t.bidOn(first), -1.0);
  EXPECT_DOUBLE_EQ(t.bidOn(second), -1.0);
}

TEST(UpgradeManager, ATypedUpgradeNameQueuesItsNextLevelDirectlyThroughTheModule) {
  BotGame g;
  // Gas is given too, since these upgrades cost gas, but only minerals are checked.
  g.self()->mineralCount = kPlentyOfMoney;
  g.self()->gasCount = kPlentyOfMoney;
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, kPylonTile);
  Unit* forge = g.game.spawn(g.self(), UnitTypes::Protoss_Forge, kPoweredTile);
  const UpgradeType weapons = UpgradeTypes::Protoss_Ground_Weapons;
  // Each typed name queues the next level. The fourth try would be level 4 and is refused without
  // any printed reply.
  for (int i = 0; i < 4; ++i) g.game.typeText("protoss ground weapons");
  EXPECT_EQ(upgradesOf(g).plannedLevel(weapons), 3) << "the fourth is refused";
  EXPECT_EQ(items(upgradesOf(g).queueOf(UnitTypes::Protoss_Forge)),
            (std::vector<UpgradeItem>{{weapons, 1}, {weapons, 2}, {weapons, 3}}));
  for (const Sim::TextRecord& text : g.game.texts())
    EXPECT_NE(text.kind, Sim::TextKind::Printf) << "no reply, even to the refusal: " << text.text;

  ASSERT_TRUE(g.stepUntil([&] { return forge->isUpgrading(); }, 10));
  // The Forge is busy with level 1 and still draws the base bid of 50, because levels 2 and 3 are
  // queued.
  EXPECT_DOUBLE_EQ(g.bidOf(&upgradesOf(g), forge), 50.0) << "levels 2 and 3 wait for a Forge";
  ASSERT_TRUE(g.stepUntil([&] { return g.self()->getUpgradeLevel(weapons) == 1; },
                          weapons.upgradeTimeBase() + 5));
  g.step(50);
  // Fifty idle frames after level 1: the Forge neither takes nor pays for level 2 while no
  // Archives exists.
  EXPECT_FALSE(forge->isUpgrading()) << "level 2 needs a Templar Archives";
  EXPECT_EQ(upgradesOf(g).itemOf(forge), UpgradeItem{});
  EXPECT_EQ(g.self()->minerals(), kPlentyOfMoney - levelPrice(weapons, 1));

  // Once an Archives exists, level 2 starts within 10 frames and is charged on top of level 1.
  g.game.spawn(g.self(), UnitTypes::Protoss_Templar_Archives, kSecondPoweredTile);
  ASSERT_TRUE(g.stepUntil([&] { return forge->isUpgrading(); }, 10));
  EXPECT_EQ(upgradesOf(g).itemOf(forge), (UpgradeItem{weapons, 2}));
  EXPECT_EQ(g.self()->minerals(), kPlentyOfMoney - levelPrice(weapons, 1) - levelPrice(weapons, 2));
}

TEST(UpgradeManager, AnUpgraderDestroyedMidUpgradeHandsItsLevelToTheNextOne) {
  BotGame g;
  g.self()->mineralCount = kPlentyOfMoney;
  g.self()->gasCount = kPlentyOfMoney;
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, kPylonTile);
  Unit* first = g.game.spawn(g.self(), UnitTypes::Protoss_Forge, kPoweredTile);
  g.game.typeText("protoss ground armor");
  g.game.typeText("protoss plasma shields");
  ASSERT_TRUE(g.stepUntil([&] { return first->isUpgrading(); }, 10));
  EXPECT_EQ(first->getUpgrade(), UpgradeTypes::Protoss_Ground_Armor);
  // Lets the armour upgrade run for 100 frames before the Forge is destroyed mid-upgrade.
  g.step(100);

  g.game.kill(first);
  g.step();
  EXPECT_EQ(upgradesOf(g).itemOf(first), UpgradeItem{}) << "forgotten";
  EXPECT_FALSE(g.engine().hasBid(first)) << "and forgotten by the engine first";
  // The unfinished armour level goes back ahead of the Plasma Shields item, which was queued
  // later.
  EXPECT_EQ(items(upgradesOf(g).queueOf(UnitTypes::Protoss_Forge)),
            (std::vector<UpgradeItem>{{UpgradeTypes::Protoss_Ground_Armor, 1},
                                      {UpgradeTypes::Protoss_Plasma_Shields, 1}}))
      << "ahead of the item queued earlier";

  // A new Forge takes the returned armour level first, not the shields.
  Unit* second = g.game.spawn(g.self(), UnitTypes::Protoss_Forge, kSecondPoweredTile);
  ASSERT_TRUE(g.stepUntil([&] { return second->isUpgrading(); }, 10));
  EXPECT_EQ(second->getUpgrade(), UpgradeTypes::Protoss_Ground_Armor);
  EXPECT_EQ(upgradesOf(g).itemOf(second), (UpgradeItem{UpgradeTypes::Protoss_Ground_Armor, 1}));
}

TEST(UpgradeManager, TechsAndUpgradesOfOneTemplarArchivesAreAllDoneAndEachPaidOnce) {
  BotGame g;
  g.self()->mineralCount = kPlentyOfMoney;
  g.self()->gasCount = kPlentyOfMoney;
  g.game.spawn(g.self(), UnitTypes::Protoss_Pylon, kPylonTile);
  Unit* archives = g.game.spawn(g.self(), UnitTypes::Protoss_Templar_Archives, kPoweredTile);
  // The tech manager and the upgrade manager both want this one building, so its two techs and two
  // upgrades share it one after another.
  for (const char* typed : {"psionic storm", "khaydarin amulet", "hallucination", "argus talisman"})
    g.game.typeText(typed);

  // The limit sums all four durations, because they cannot overlap on one building, plus 200
  // frames of slack for the hand-overs.
  const int limit = TechTypes::Psionic_Storm.researchTime() +
                    TechTypes::Hallucination.researchTime() +
                    UpgradeTypes::Khaydarin_Amulet.upgradeTimeBase() +
                    UpgradeTypes::Argus_Talisman.upgradeTimeBase() + 200;
  ASSERT_TRUE(g.stepUntil(
      [&] {
        return g.self()->hasResearched(TechTypes::Psionic_Storm) &&
               g.self()->hasResearched(TechTypes::Hallucination) &&
               g.self()->getUpgradeLevel(UpgradeTypes::Khaydarin_Amulet) == 1 &&
               g.self()->getUpgradeLevel(UpgradeTypes::Argus_Talisman) == 1;
      },
      limit));
  g.step(5);
  const int spentMinerals =
      TechTypes::Psionic_Storm.mineralPrice() + TechTypes::Hallucination.mineralPrice() +
      levelPrice(UpgradeTypes::Khaydarin_Amulet, 1) + levelPrice(UpgradeTypes::Argus_Talisman, 1);
  // Each tech and upgrade was paid for once; a repeated or doubled order would lower the minerals
  // further.
  EXPECT_EQ(g.self()->minerals(), kPlentyOfMoney - spentMinerals);
  EXPECT_EQ(techOf(g).techOf(archives), TechTypes::None);
  EXPECT_EQ(upgradesOf(g).itemOf(archives), UpgradeItem{});
  // Both managers have released the building, so the engine holds no bidder for it.
  EXPECT_TRUE(g.engine().getAllBidders(archives).empty()) << "released by both";
}

TEST(UpgradeManager, AnUpgraderLiftedAfterItWasTakenLandsAndThenUpgradesThroughTheModule) {
  Sim::GameOptions options;
  options.selfRace = Races::Terran;
  BotGame g(options);
  g.self()->mineralCount = kPlentyOfMoney;
  g.self()->gasCount = kPlentyOfMoney;
  Unit* bay = g.game.spawn(g.self(), UnitTypes::Terran_Engineering_Bay, {20, 20});
  const UpgradeType weapons = UpgradeTypes::Terran_Infantry_Weapons;
  g.game.typeText("terran infantry weapons");
  // Waits until the manager has taken the bay for the upgrade.
  ASSERT_TRUE(g.stepUntil([&] { return upgradesOf(g).itemOf(bay).upgrade == weapons; }, 5));
  ASSERT_TRUE(bay->lift());  // before the upgrade order is carried out

  ASSERT_TRUE(g.stepUntil([&] { return bay->isLifted(); }, 60));
  // Up to 600 frames for the bay to come back down. A recorded Land command shows that the landing
  // was ordered by the bot.
  ASSERT_TRUE(g.stepUntil([&] { return !bay->isLifted(); }, 600)) << "landed";
  EXPECT_FALSE(commandFrames(g.game, bay, Sim::CommandKind::Land).empty());
  ASSERT_TRUE(g.stepUntil([&] { return bay->isUpgrading(); }, 10));
  EXPECT_EQ(bay->getUpgrade(), weapons);
  // Only the level-1 price is spent, so the lift did not cause a second charge.
  EXPECT_EQ(g.self()->minerals(), kPlentyOfMoney - levelPrice(weapons, 1));
}
