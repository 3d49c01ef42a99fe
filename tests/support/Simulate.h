// Runs any piece of demo code on the simulated console, lambdas included.
#pragma once

#include <functional>

#include "simulation/SimulatedBackEnd.h"

SimulationRecord Simulate(const SimulationScript& script, const std::function<void()>& routine);

// The virtual times of the events of one kind, in order.
std::vector<double> EventTimes(const SimulationRecord& record, ConsoleEventKind kind);
