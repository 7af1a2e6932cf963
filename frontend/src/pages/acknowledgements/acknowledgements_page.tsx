// The acknowledgements window's page: the licence texts of what the application is built from, as the build
// wrote them. Its own module, fetched when the window first shows it.
import document from "virtual:acknowledgements";
import "./acknowledgements_page.css";

export default function Acknowledgements() {
  return (
    <main class="acknowledgements">
      <pre>{document}</pre>
    </main>
  );
}
