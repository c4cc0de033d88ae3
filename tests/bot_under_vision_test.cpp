// The whole bot in the simulated game with vision on: it sees only what its units see, so it
// must find the enemy before it can attack it.

#include <gtest/gtest.h>

#include <filesystem>

#include "managers/EnemyIntel.h"
#include "module/Library.h"
#include "module/Orvandel.h"
#include "module/ScriptState.h"
#include "play/SvgPicture.h"
#include "support/TestGame.h"

using namespace BWAPI;

// The bundled map, seed 1, the bot at the first start location and an idle Zerg at the
// second, 24,000 frames at most.
TEST(BotUnderVision, ItScoutsTheIdleEnemyRemembersItsHatcheryAndRazesIt) {
  testing_support::TempDirectory directory;
  Sim::GameOptions options;
  options.enemyRace = Races::Zerg;
  options.selfStart = 0;
  options.enemyStart = 1;
  options.workDir = directory.path().string();
  Sim::SimGame game(Sim::MapData::read(testing_support::bundledMap()), options);
  game.setModule(newAIModule(&game));
  game.start();
  Unit* hatchery = nullptr;
  {
    Sim::SimGame::ViewAs enemyView(game, game.enemyPlayer());
    hatchery = testing_support::firstOfType(game.self(), UnitTypes::Zerg_Hatchery);
  }
  ASSERT_NE(hatchery, nullptr);
  EXPECT_FALSE(hatchery->exists()) << "out of the bot's sight at the start";
  EXPECT_FALSE(game.isExplored(hatchery->getTilePosition().x, hatchery->getTilePosition().y));

  int firstSeen = -1;
  bool rememberedWhileStanding = false;
  auto& bot = *static_cast<Orvandel*>(game.module());
  while (!game.ended() && game.getFrameCount() + 1 < 24000) {
    game.step();
    if (firstSeen < 0 && hatchery->exists()) firstSeen = game.getFrameCount();
    rememberedWhileStanding |= rememberedEnemyDepot == hatchery &&
                               bot.getEnemyIntel()->isKnownPresent(hatchery);
  }
  if (!game.ended() || game.winner() != game.selfPlayer()) {
    // Evidence: every unit on the last frame.
    const std::string picture = (std::filesystem::current_path() /
                                 "bot_under_vision_last_frame.svg").string();
    Sim::SvgPicture(game.map()).writeFile(picture, game.drawings(), "last frame",
                                          Sim::PictureUnit::of(game));
    ADD_FAILURE() << "the bot did not win; the last frame is in " << picture;
  }
  EXPECT_GT(firstSeen, 0);
  EXPECT_LT(firstSeen, 4800) << "its scouts find the Hatchery in the scouting window";
  EXPECT_TRUE(rememberedWhileStanding);
  EXPECT_FALSE(hatchery->exists());
  EXPECT_EQ(game.selfPlayer()->unitsLost, 0);
  EXPECT_GE(game.selfPlayer()->unitsKilled, 1);
}
