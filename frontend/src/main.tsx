// The page's entry: renders the application into the page's root element.
import { render } from "solid-js/web";
import { App } from "./app";
import "./app.css";

const root = document.getElementById("root");
if (root) {
  render(() => <App />, root);
}
