// The timing rules that the scenes share: elapsed time on the time-of-day clock, Pause, and the
// scene clock by which a scene repeats its work until more than ten seconds have passed.
#pragma once

constexpr float SceneSeconds = 10.0f;

// Seconds from one ClockSeconds reading to a later one, in double and never rounded to float;
// a later reading below the first means midnight passed, so a day is added and every wait ends.
double ElapsedSeconds(float startSeconds, float nowSeconds);

// Returns once strictly more than `seconds` have passed on the clock since the call began.
void Pause(float seconds);

// The scene clock's test after a cycle: strictly more than ten seconds since `startSeconds`.
bool SceneTimeIsUp(float startSeconds);
