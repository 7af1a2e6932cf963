import { cleanup, render, screen } from "@solidjs/testing-library";
import { afterEach, describe, expect, it } from "vitest";
import { App } from "../../src/app";

afterEach(cleanup);

describe("App", () => {
  // Rendering through Solid's client runtime shows that tests compile JSX for the DOM, not for the server.
  it("renders the product name as the page's heading", () => {
    const { container } = render(() => <App />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Corvane Vessik");
    expect(container.querySelector("main")?.className).toBe("app");
  });
});
