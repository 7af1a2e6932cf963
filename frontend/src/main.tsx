// The page's entry: renders the application into the page's root element.
import { render } from "solid-js/web";
import { App } from "./app";
import "./app.css";
// The theme comes after every component's style sheet, so that its rules win at equal specificity.
import "./theme/theme.css";

const root = document.getElementById("root");
if (root) {
  render(() => <App />, root);
}
