// Stand-in for the application root until the windows' pages exist: shows the product's name.
export function App() {
  return (
    <main class="app">
      <h1 class="app-title">Corvane Vessik</h1>
    </main>
  );
}
