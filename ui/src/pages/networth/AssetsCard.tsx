// The other assets: the total of the active ones, the form of a new asset, the active assets and
// the archived ones, which do not count in the total.
import { useEffect, useState } from 'preact/hooks';
import { Plus } from 'lucide-preact';
import { Button } from '../../components/Button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../components/Card';
import { ErrorLine } from '../../components/ErrorLine';
import { Loader } from '../../components/Loader';
import { Money } from '../../components/Money';
import { errorText } from '../../lib/text';
import * as assets from '../../stores/assets';
import { family } from '../../stores/family';
import { AssetForm } from './AssetForm';
import { AssetRow } from './AssetRow';
import { newAssetDraft } from './assetDraft';

export function AssetsCard() {
  const [loaded, setLoaded] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  useEffect(() => {
    assets.load().then(
      () => setLoaded(true),
      (err) => setFailure(errorText(err)),
    );
  }, []);

  const overview = assets.overview.value;
  const members = family.value?.members ?? [];
  const active = overview?.assets.filter((a) => a.active) ?? [];
  const archived = overview?.assets.filter((a) => !a.active) ?? [];
  return (
    <Card>
      <CardHeader class="vm-card-header-row">
        <div>
          <CardTitle>Bens</CardTitle>
          <CardDescription>
            Veículos, imóveis e outros bens. Contas e investimentos já contam no patrimônio pelas telas deles.
          </CardDescription>
        </div>
        {loaded && !creating && (
          <Button size="sm" onClick={() => setCreating(true)}>
            <Plus size={16} aria-hidden="true" /> Novo bem
          </Button>
        )}
      </CardHeader>
      <CardContent class="vm-assets">
        {failure ? (
          <ErrorLine text={failure} />
        ) : !loaded || !overview ? (
          <Loader variant="compact" />
        ) : (
          <>
            <p>
              Total dos bens ativos: <Money value={overview.activeTotal} class="vm-assets-total" />
            </p>
            {creating && (
              <AssetForm
                idPrefix="bem-novo"
                initial={newAssetDraft()}
                submitLabel="Cadastrar bem"
                members={members}
                onSubmit={(input) => assets.create(input)}
                onClose={() => setCreating(false)}
              />
            )}
            {active.length > 0 ? (
              <ul class="vm-asset-list" aria-label="Bens ativos">
                {active.map((a) => (
                  <AssetRow key={a.id} asset={a} members={members} />
                ))}
              </ul>
            ) : (
              <p class="vm-muted">Nenhum bem cadastrado.</p>
            )}
            {archived.length > 0 && (
              <section class="vm-assets-archived" aria-labelledby="bens-arquivados">
                <h4 id="bens-arquivados" class="vm-assets-archived-title">
                  Arquivados (não entram no total)
                </h4>
                <ul class="vm-asset-list" aria-label="Arquivados (não entram no total)">
                  {archived.map((a) => (
                    <AssetRow key={a.id} asset={a} members={members} />
                  ))}
                </ul>
              </section>
            )}
          </>
        )}
      </CardContent>
    </Card>
  );
}
