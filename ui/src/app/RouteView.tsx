// The main area's content: the page of the current address, the not-found page for an address
// that names none. A page that fails while it renders shows its title and an error line; the
// frame around it keeps working, and moving to another address starts afresh.
import { Component, type ComponentChildren, type ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { Compass } from 'lucide-preact';
import { ButtonLink } from '../components/Button';
import { ErrorLine } from '../components/ErrorLine';
import { Loader } from '../components/Loader';
import { Page } from '../components/Page';
import { href, place } from '../lib/router';
import { errorText } from '../lib/text';
import { PendingPage, type Route, matchRoute } from './routes';

export function RouteView() {
  const path = place.value.path;
  const route = matchRoute(path);
  const key = route ? route.path : `?${path}`;
  return (
    <div class="vm-page-enter" key={key}>
      <RouteBoundary title={route?.title}>{route ? <RoutePage route={route} /> : <NotFoundPage />}</RouteBoundary>
    </div>
  );
}

function RoutePage({ route }: { route: Route }) {
  if (route.load) return <LazyPage route={route} />;
  if (route.page) {
    const Shown = route.page;
    return <Shown />;
  }
  return <PendingPage title={route.title} />;
}

/** Pages loaded from their own files, once loaded. */
const loadedPages = new Map<string, ComponentType>();

class PageLoadError extends Error {
  constructor() {
    super('não foi possível carregar esta tela');
  }
}

function LazyPage({ route }: { route: Route }) {
  const loaded = loadedPages.get(route.path);
  const [, setLoaded] = useState(0);
  const [failed, setFailed] = useState<unknown>(null);
  useEffect(() => {
    if (loaded || !route.load) return;
    let live = true;
    route.load().then(
      (page) => {
        loadedPages.set(route.path, page);
        if (live) setLoaded((n) => n + 1);
      },
      (err) => {
        console.error('[tela] falha ao carregar:', errorText(err));
        if (live) setFailed(err);
      },
    );
    return () => {
      live = false;
    };
  }, [route.path]);
  // The route's boundary shows the failure; a later visit tries the file again.
  if (failed) throw new PageLoadError();
  if (!loaded) return <Loader variant="screen" />;
  const Shown = loaded;
  return <Shown />;
}

interface BoundaryProps {
  title?: string;
  children: ComponentChildren;
}

class RouteBoundary extends Component<BoundaryProps, { error: unknown }> {
  state = { error: null as unknown };

  static getDerivedStateFromError(error: unknown) {
    return { error: error ?? new Error('erro desconhecido') };
  }

  componentDidCatch(error: unknown) {
    if (!(error instanceof PageLoadError)) console.error('[tela] falha ao mostrar:', error);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    const line = <ErrorLine text={errorText(error)} />;
    return this.props.title ? <Page title={this.props.title}>{line}</Page> : line;
  }
}

export function NotFoundPage() {
  return (
    <section class="vm-not-found">
      <Compass size={40} class="vm-muted" aria-hidden="true" />
      <h1 class="vm-not-found-title">Página não encontrada</h1>
      <p class="vm-muted">Esse endereço não leva a nenhuma tela do Valmora</p>
      <ButtonLink variant="outline" href={href('/')}>
        Voltar ao Dashboard
      </ButtonLink>
    </section>
  );
}
