// The page's entry in every window.
import { startWindow } from "./app/window_start";
import "./app.css";
// The theme comes after every component's style sheet, so that its rules win at equal specificity.
import "./theme/theme.css";

const root = document.getElementById("root");
if (root) void startWindow(root);
