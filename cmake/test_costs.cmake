# Read by CTest after the test programs' lists: their longest tests start first, so that on a
# few cores none of them runs alone at the end while the other cores idle (a fresh tree has
# no timings of its own yet). A name the tree lacks is passed over.
set_tests_properties(
  AutopilotLevelTest.WinsEveryShippedLevelWithTheHeaviestCar
  AutopilotLevelTest.WinsEveryShippedLevelWithTheFirstCar
  GameSceneTest.TheFirstLotIsInViewBelowTheHudAndTheCarLowAtEveryLevelsStart
  LaunchUpdateTest.EveryFaultReachesTheMenuOnTheLastCompleteSet
  LevelTest.EveryShippedCourseHasItsLotsSpawnPointAndOutline
  PROPERTIES COST 100)
