// The content security policy the shell sends with every embedded asset (bridge/src/assets/serve.cpp); the
// browser set serves the built page under it, so a build that needs more than the shell allows fails here.
export const shellContentSecurityPolicy =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; " +
  "object-src 'none'; base-uri 'none'";
