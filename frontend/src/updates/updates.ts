// Checking the release channel for a newer build. Until the updates panel lands this does nothing; the
// window start already calls it where a check belongs.
export async function checkForUpdates(_options: { manual: boolean }): Promise<void> {}
